/*
 * Drives the browser that the fixture starts, with the agent attached, through six ways a page can
 * navigate: link, typed address, form post, server redirect, window.open and iframe. Each run
 * checks that the block page appears where that path shows it, that the loopback page server got
 * no request for the blocked host, and that the block is recorded. Other tests check that allowed
 * pages load untouched and that a tab created with a blocked address is sent away on its own
 * report. They also check that a restarted agent holds navigations again and that two agents at
 * once record each block only once. Every test first opens an allowed page and waits for the
 * agent's judgement of it.
 */
#include "EndToEndFixture.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

namespace {

// Where a path's block page shows.
enum class Shown
{
    // The tab's own committed address becomes the block page.
    InTab,
    // The block page appears among the browser's tab addresses.
    InNewTab,
    // Only a child frame's address becomes the block page.
    InChildFrame
};

struct NavigationPath
{
    // Used as the blocked host's first label and as the parameterized test's name.
    const char* name;
    // Starts the navigation to `blocked` from an allowed page in the tab.
    std::function<Result<void>(BrowserControl& control, LoopbackPageServer& pages, const QString& blocked)>
        start;
    Shown shown;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const NavigationPath& path, std::ostream* out)
{
    *out << path.name;
}

Result<void> runScript(BrowserControl& control, const QString& script)
{
    const Result<QJsonValue> value = control.evaluate(script);
    // The script's value is dropped; only success or the error is kept.
    return value ? Result<void>::success() : Result<void>::failure(value.error());
}

QString quoted(const QString& text)
{
    // Adds no escaping, so it suits only text without a double quote or backslash.
    return u'"' + text + u'"';
}

bool anyBlockPage(const Result<QStringList>& urls)
{
    // False when the address list could not be fetched.
    return urls && std::any_of(urls->cbegin(), urls->cend(),
                               [](const QString& url) { return url.startsWith(kBlockPagePrefix); });
}

// Other tests index this array, so its order matters: 0 is link, 1 is typed and 4 is windowopen.
const NavigationPath kPaths[] = {
    {"link",
     [](BrowserControl& control, LoopbackPageServer&, const QString& blocked) {
         // The braces make a block, so `const a` does not collide with an earlier run of the same
         // script in the page.
         return runScript(control, QStringLiteral("{const a = document.createElement('a'); a.href = ") +
                                       quoted(blocked) +
                                       QStringLiteral("; document.body.append(a); a.click();}"));
     },
     Shown::InTab},
    {"typed",
     [](BrowserControl& control, LoopbackPageServer&, const QString& blocked) {
         return control.navigate(blocked);
     },
     Shown::InTab},
    {"formpost",
     [](BrowserControl& control, LoopbackPageServer&, const QString& blocked) {
         // A form with no fields, so the post carries an empty body.
         return runScript(
             control,
             QStringLiteral("{const f = document.createElement('form'); f.method = 'post'; f.action = ") +
                 quoted(blocked) + QStringLiteral("; document.body.append(f); f.submit();}"));
     },
     Shown::InTab},
    {"redirect",
     [](BrowserControl& control, LoopbackPageServer& pages, const QString& blocked) {
         // The blocked address reaches the browser only as the redirect target of an allowed page,
         // percent-encoded into the query.
         return control.navigate(pages.url(QStringLiteral("allowed.test"),
                                           QStringLiteral("/redirect?to=") +
                                               QString::fromLatin1(QUrl::toPercentEncoding(blocked))));
     },
     Shown::InTab},
    {"windowopen",
     [](BrowserControl& control, LoopbackPageServer&, const QString& blocked) {
         // `void` discards the returned window object, so evaluate has no window to return.
         return runScript(control,
                          QStringLiteral("void window.open(") + quoted(blocked) + QStringLiteral(");"));
     },
     Shown::InNewTab},
    {"iframe",
     [](BrowserControl& control, LoopbackPageServer&, const QString& blocked) {
         return runScript(control, QStringLiteral("{const i = document.createElement('iframe'); i.src = ") +
                                       quoted(blocked) + QStringLiteral("; document.body.append(i);}"));
     },
     Shown::InChildFrame},
};

class NavigationInterceptionTest : public ChromiumEndToEndTest
{
protected:
    // An allowed page in the tab, judged once by the agent: its bridge is connected and holds
    // the tab's navigations from then on.
    ::testing::AssertionResult openAllowedPage(const QString& host = QStringLiteral("allowed.test"))
    {
        const QString allowed = m_pages.url(host);
        const QByteArray judged = QByteArray("allow host=") + host.toUtf8();
        // Counting lines before navigating means an earlier judgement of the same host cannot
        // satisfy the wait below.
        const qsizetype judgedBefore = m_agent.output().count(judged);
        if (const Result<void> navigated = m_control->navigate(allowed); !navigated)
            return ::testing::AssertionFailure() << navigated.error().toStdString();
        // Both must hold: the tab committed the allowed address, and the agent logged a new
        // judgement of it.
        if (!waitUntil(
                [&] { return committedURL() == allowed && m_agent.output().count(judged) > judgedBefore; },
                10000))
            return ::testing::AssertionFailure() << "the agent never judged " << allowed.toStdString() << "\n"
                                                 << m_agent.output().right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }

    bool isRecorded(const QString& host)
    {
        // Polls the activity list for up to five seconds until an entry has this hostname.
        return waitUntil(
            [&] {
                const QList<BlockActivity> entries = activity();
                return std::any_of(entries.cbegin(), entries.cend(),
                                   [&](const BlockActivity& entry) { return entry.hostname == host; });
            },
            5000);
    }

    int recordsFor(const QString& host)
    {
        // Counts at once with no waiting, so callers wait first for any duplicate to arrive.
        const QList<BlockActivity> entries = activity();
        return static_cast<int>(
            std::count_if(entries.cbegin(), entries.cend(),
                          [&](const BlockActivity& entry) { return entry.hostname == host; }));
    }

    bool isShown(Shown where)
    {
        return waitUntil(
            [&] {
                // Each place is checked through its own list of addresses: the tab's committed
                // address, every tab, or the child frames.
                switch (where) {
                case Shown::InTab:
                    return committedURL().startsWith(kBlockPagePrefix);
                case Shown::InNewTab:
                    return anyBlockPage(m_control->tabURLs());
                case Shown::InChildFrame:
                    return anyBlockPage(m_control->childFrameURLs());
                }
                // Reached only for a value outside the three listed.
                return false;
            },
            5000);
    }

    // Runs one path to a fresh blocked host and checks that the block page shows, that the
    // site never saw a request and that the block is recorded.
    void expectHeldAndBlocked(const NavigationPath& path)
    {
        // A host per path, for example link.blocked.test, so request counts and records belong to
        // this run alone.
        const QString host = QString::fromLatin1(path.name) + QStringLiteral(".blocked.test");
        const QString blocked = m_pages.url(host, QStringLiteral("/article?id=7"));
        const Result<void> started = path.start(*m_control, m_pages, blocked);
        ASSERT_TRUE(started) << started.error().toStdString();
        ASSERT_TRUE(isShown(path.shown)) << "no block page\n" << m_agent.output().right(3000).toStdString();
        // Time for a request that got through to arrive.
        QTest::qWait(300);
        // Zero requests means the navigation was held before it left the browser.
        EXPECT_EQ(m_pages.requestsFor(host.toUtf8()), 0);
        EXPECT_TRUE(isRecorded(host));
        // Nothing was left waiting: the tab answers.
        EXPECT_TRUE(m_control->evaluate(QStringLiteral("1 + 1")));
    }
};

class InterceptedPathTest : public NavigationInterceptionTest,
                            public ::testing::WithParamInterface<NavigationPath>
{};

TEST_P(InterceptedPathTest, ReachesTheBlockPageWithoutARequestToTheSite)
{
    ASSERT_TRUE(openAllowedPage());
    expectHeldAndBlocked(GetParam());
    // For the iframe path the tab's own address must stay the allowed page.
    if (GetParam().shown == Shown::InChildFrame) {
        // Only the frame is replaced; the allowed page around it stays.
        EXPECT_EQ(committedURL(), m_pages.url(QStringLiteral("allowed.test")));
    }
}

// Names each instance after its path, such as link or iframe.
INSTANTIATE_TEST_SUITE_P(Paths, InterceptedPathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<NavigationPath>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(NavigationInterceptionTest, AnAllowedPageLoadsUntouched)
{
    ASSERT_TRUE(openAllowedPage());
    const QString other = m_pages.url(QStringLiteral("other.test"), QStringLiteral("/page"));
    // The link path aimed at an allowed host.
    ASSERT_TRUE(kPaths[0].start(*m_control, m_pages, other));
    ASSERT_TRUE(waitUntil([&] { return committedURL() == other; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return m_agent.output().contains("allow host=other.test"); }, 5000));
    // Exactly one request for /page: the navigation was let through once, not refused and retried.
    const auto pageRequests = std::count_if(m_pages.requests.cbegin(), m_pages.requests.cend(),
                                            [](const auto& request) { return request.path == "/page"; });
    EXPECT_EQ(pageRequests, 1);
    EXPECT_EQ(tabURL(), other);
    EXPECT_EQ(committedURL(), other);
    const QList<BlockActivity> recorded = activity();
    // Any record here means an allowed host was taken for a blocked one.
    EXPECT_TRUE(recorded.isEmpty()) << "recorded a block of " << recorded.value(0).hostname.toStdString() << "\nagent:\n"
                                    << m_agent.output().right(3000).toStdString();
}

TEST_F(NavigationInterceptionTest, ATabCreatedWithABlockedAddressIsSentAwayWhenItReportsIt)
{
    ASSERT_TRUE(openAllowedPage());
    const QString blocked = m_pages.url(QStringLiteral("created.blocked.test"));
    // As when another application hands the browser an address: the tab starts with it.
    ASSERT_TRUE(m_control->call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), blocked}}));
    ASSERT_TRUE(isShown(Shown::InNewTab)) << m_agent.output().right(3000).toStdString();
    EXPECT_TRUE(isRecorded(QStringLiteral("created.blocked.test")));
    // Sent away by the bridge on the tab's own report, not by a later look of the poll loop.
    const QByteArray sentAway = QByteArray("sending ") + blocked.toUtf8() + QByteArray(" to the block page");
    EXPECT_TRUE(m_agent.output().contains(sentAway)) << m_agent.output().right(3000).toStdString();
}

TEST_F(NavigationInterceptionTest, AnAgentStartedAgainMidSessionHoldsNavigationsAgain)
{
    ASSERT_TRUE(openAllowedPage());
    expectHeldAndBlocked(kPaths[0]);

    // Stopped and started again while the browser keeps running.
    m_agent.stop();
    startAgent();
    // A different allowed host proves the new agent's bridge judges navigations before the typed
    // path is run.
    ASSERT_TRUE(openAllowedPage(QStringLiteral("again.test")));
    expectHeldAndBlocked(kPaths[1]);
}

TEST_F(NavigationInterceptionTest, TwoBridgesAtOnceHandleANavigationOnceAndLeaveNoTabWaiting)
{
    // It stands in for the application's own blocker beside the agent, so it has a runtime
    // folder of its own: in the agent's, the one-agent lock would send it away.
    AgentProcess second;
    const Result<void> started =
        second.start(QStringLiteral(TARNWALL_AGENT_PATH), m_home.configHome(), m_home.stateHome(), true,
                     m_home.stateHome() + QStringLiteral("/second"));
    // The second agent has its own runtime folder, so both run at once.
    ASSERT_TRUE(started) << started.error().toStdString();
    ASSERT_TRUE(openAllowedPage());
    // Both bridges must have judged the allowed page before the blocked navigations.
    ASSERT_TRUE(waitUntil([&] { return second.output().contains("allow host=allowed.test"); }, 10000));

    // A new tab is held by both until each lets it go.
    expectHeldAndBlocked(kPaths[4]);
    // A typed navigation in the existing tab, also held by both agents.
    expectHeldAndBlocked(kPaths[1]);
    // Leaves time for a duplicate record from the other agent to land.
    QTest::qWait(500);
    // Exactly one record per host although two agents saw each navigation.
    EXPECT_EQ(recordsFor(QStringLiteral("windowopen.blocked.test")), 1);
    EXPECT_EQ(recordsFor(QStringLiteral("typed.blocked.test")), 1);
}

} // namespace
