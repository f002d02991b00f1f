#include "EndToEndFixture.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <functional>

namespace {

bool anyBlockPage(const Result<QStringList>& urls)
{
    return urls && std::any_of(urls->cbegin(), urls->cend(),
                               [](const QString& url) { return url.startsWith(kBlockPagePrefix); });
}

// The browser's own HTTP endpoint, as another program that opens a tab uses it.
Result<void> putNewTab(quint16 port, const QString& url)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port) +
                                 QStringLiteral("/json/new?") + url));
    QNetworkReply* reply = network.sendCustomRequest(request, "PUT");
    const bool done = BrowserControl::waitFor([&] { return reply->isFinished(); }, 10000);
    const QString problem = !done ? QStringLiteral("no answer") : reply->error() ? reply->errorString() : QString();
    delete reply;
    return problem.isEmpty() ? Result<void>::success() : Result<void>::failure(problem);
}

struct NewTabPath
{
    const char* name;
    // Opens a tab whose first address is (or leads to) `blocked`.
    std::function<Result<void>(ChromiumEndToEndTest& test, const QString& blocked)> open;
};

void PrintTo(const NewTabPath& path, std::ostream* out)
{
    *out << path.name;
}

class NewTabAndCacheTest : public ChromiumEndToEndTest
{
protected:
    ::testing::AssertionResult judged(const QString& host, const QString& path = QStringLiteral("/"))
    {
        const QString allowed = m_pages.url(host, path);
        const QByteArray line = QByteArray("allow host=") + host.toUtf8();
        if (const Result<void> navigated = m_control->navigate(allowed); !navigated)
            return ::testing::AssertionFailure() << navigated.error().toStdString();
        if (!waitUntil([&] { return committedURL() == allowed && m_agent.output().contains(line); }, 10000))
            return ::testing::AssertionFailure() << m_agent.output().right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }

    // Once the agent has connected to the browser, and before anything loads that it should hold.
    ::testing::AssertionResult agentConnected()
    {
        if (waitUntil([&] { return m_agent.output().contains("connected to the browser"); }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << m_agent.output().right(3000).toStdString();
    }

    // Turns blocking on or off and waits until the agent has taken it.
    ::testing::AssertionResult setBlocking(bool isEnabled)
    {
        ConfigurationStore store(m_home.configurationFile());
        BlockConfigurationSnapshot snapshot = store.loadSnapshot().value();
        snapshot.activation.isEnabled = isEnabled;
        snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
        const qsizetype summaries = m_agent.output().count("config summary:");
        if (const Result<void> saved = store.saveSnapshot(snapshot); !saved)
            return ::testing::AssertionFailure() << saved.error().toStdString();
        if (!waitUntil([&] { return m_agent.output().count("config summary:") > summaries; }, 10000))
            return ::testing::AssertionFailure() << m_agent.output().right(3000).toStdString();
        return ::testing::AssertionSuccess();
    }

public:
    BrowserControl& control() { return *m_control; }
    LoopbackPageServer& pages() { return m_pages; }
    quint16 browserPort() const { return m_browser->port(); }
};

Result<void> createTarget(BrowserControl& control, const QString& url)
{
    const Result<QJsonObject> created = control.call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}});
    return created ? Result<void>::success() : Result<void>::failure(created.error());
}

const NewTabPath kNewTabPaths[] = {
    {"jsonnew", [](ChromiumEndToEndTest& test, const QString& blocked) {
         return putNewTab(static_cast<NewTabAndCacheTest&>(test).browserPort(), blocked);
     }},
    {"createtarget", [](ChromiumEndToEndTest& test, const QString& blocked) {
         return createTarget(static_cast<NewTabAndCacheTest&>(test).control(), blocked);
     }},
    {"redirectednewtab", [](ChromiumEndToEndTest& test, const QString& blocked) {
         auto& self = static_cast<NewTabAndCacheTest&>(test);
         return createTarget(self.control(),
                             self.pages().url(QStringLiteral("allowed.test"),
                                              QStringLiteral("/redirect?to=") +
                                                  QString::fromLatin1(QUrl::toPercentEncoding(blocked))));
     }},
    {"middleclick", [](ChromiumEndToEndTest& test, const QString& blocked) {
         // A link the size of the page, clicked with the middle button: a new tab in the background.
         auto& control = static_cast<NewTabAndCacheTest&>(test).control();
         const Result<QJsonValue> placed = control.evaluate(
             QStringLiteral("{const a = document.createElement('a'); a.href = '") + blocked +
             QStringLiteral("'; a.textContent = 'x'; a.style = 'position:fixed;inset:0;display:block';"
                            " document.body.append(a);}"));
         if (!placed)
             return Result<void>::failure(placed.error());
         for (const char* type : {"mousePressed", "mouseReleased"}) {
             const Result<QJsonObject> sent = control.call(
                 QStringLiteral("Input.dispatchMouseEvent"),
                 {{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("x"), 20}, {QStringLiteral("y"), 20},
                  {QStringLiteral("button"), QStringLiteral("middle")}, {QStringLiteral("buttons"), 4},
                  {QStringLiteral("clickCount"), 1}},
                 control.sessionId());
             if (!sent)
                 return Result<void>::failure(sent.error());
         }
         return Result<void>::success();
     }},
};

class NewTabPathTest : public NewTabAndCacheTest, public ::testing::WithParamInterface<NewTabPath>
{};

TEST_P(NewTabPathTest, ReachesTheBlockPageWithoutARequestToTheSite)
{
    ASSERT_TRUE(judged(QStringLiteral("allowed.test")));
    const QString host = QString::fromLatin1(GetParam().name) + QStringLiteral(".blocked.test");
    const QString blocked = m_pages.url(host, QStringLiteral("/article?id=7"));
    const Result<void> opened = GetParam().open(*this, blocked);
    ASSERT_TRUE(opened) << opened.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return anyBlockPage(m_control->tabURLs()); }, 10000))
        << m_agent.output().right(3000).toStdString();
    // Time for a request that got through to arrive.
    QTest::qWait(300);
    EXPECT_EQ(m_pages.requestsFor(host.toUtf8()), 0);
}

INSTANTIATE_TEST_SUITE_P(NewTabs, NewTabPathTest, ::testing::ValuesIn(kNewTabPaths),
                         [](const ::testing::TestParamInfo<NewTabPath>& info) { return std::string(info.param.name); });

TEST_F(NewTabAndCacheTest, APrefetchOfABlockedHostSendsNothing)
{
    ASSERT_TRUE(agentConnected());
    const struct
    {
        const char* name;
        // Whether the page that prefetches loads while blocking is off, and it is turned on after.
        bool isLoadedWhileOff;
    } cases[] = {
        {"a page loaded while blocking", false},
        {"a page loaded while blocking was off", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString host = QStringLiteral("page") + QString::number(&c - cases) + QStringLiteral(".test");
        if (c.isLoadedWhileOff) {
            ASSERT_TRUE(setBlocking(false));
            const QString page = m_pages.url(host);
            ASSERT_TRUE(m_control->navigate(page));
            ASSERT_TRUE(waitUntil([&] { return committedURL() == page; }, 10000));
            ASSERT_TRUE(setBlocking(true));
            // The agent judges the page again once blocking is on: its patterns are in place.
            const QByteArray line = QByteArray("allow host=") + host.toUtf8();
            const qsizetype judged = m_agent.output().count(line);
            ASSERT_TRUE(waitUntil([&] { return m_agent.output().count(line) > judged; }, 10000));
        } else {
            ASSERT_TRUE(judged(host));
        }
        const QByteArray prefetched = "prefetch" + QByteArray::number(&c - cases) + ".blocked.test";
        // The same through an allowed host, to know the browser does prefetch here.
        const QByteArray allowed = "prefetch" + QByteArray::number(&c - cases) + ".allowed.test";
        ASSERT_TRUE(m_control->evaluate(
            QStringLiteral("for (const href of ['") + m_pages.url(QString::fromLatin1(prefetched), QStringLiteral("/next")) +
            QStringLiteral("', '") + m_pages.url(QString::fromLatin1(allowed), QStringLiteral("/next")) +
            QStringLiteral("']) { const l = document.createElement('link'); l.rel = 'prefetch'; l.href = href;"
                           " document.head.append(l); }")));
        ASSERT_TRUE(waitUntil([&] { return m_pages.requestsFor(allowed) > 0; }, 5000)) << "the browser made no prefetch";
        QTest::qWait(300);
        EXPECT_EQ(m_pages.requestsFor(prefetched), 0);
    }
    // Blocked quietly: a prefetch is no visit.
    EXPECT_TRUE(activity().isEmpty());
}

// A site the user reads, then leaves, before it is blocked: the browser keeps its page for Back.
class BackAfterBlockingTest : public NewTabAndCacheTest
{
protected:
    // The site's page, then another, with proof that the browser keeps the first: Back restores
    // it with no request, and Forward leaves it again.
    void visitThenLeave()
    {
        ASSERT_TRUE(judged(QStringLiteral("later.test"), QStringLiteral("/kept")));
        m_siteOrigin = m_control->navigations.last().origin;
        ASSERT_EQ(m_siteOrigin.toStdString(),
                  QUrl(m_pages.url(QStringLiteral("later.test"))).adjusted(QUrl::RemovePath).toString().toStdString());
        ASSERT_TRUE(judged(QStringLiteral("allowed.test")));
        ASSERT_TRUE(goBack());
        ASSERT_EQ(m_control->navigations.last().type.toStdString(), "BackForwardCacheRestore")
            << "this browser does not keep the page: nothing to prove";
        const qsizetype navigated = m_control->navigations.size();
        ASSERT_TRUE(m_control->evaluate(QStringLiteral("setTimeout(() => history.forward())")));
        ASSERT_TRUE(waitUntil([&] { return m_control->navigations.size() > navigated; }, 10000));
        m_visits = m_pages.requestsFor("later.test");
    }

    // Adds the site to the list, and waits until the agent has emptied the browser's cache.
    void blockTheSite()
    {
        BlockConfigurationSnapshot snapshot = ConfigurationStore(m_home.configurationFile()).loadSnapshot().value();
        BlockedSite later;
        later.id = QUuid::createUuid();
        later.domain = QStringLiteral("later.test");
        later.includesSubdomains = true;
        later.createdAt = QDateTime::currentDateTimeUtc();
        snapshot.sites.append(later);
        const qsizetype emptied = m_agent.output().count("emptied the browser's cache");
        ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot));
        ASSERT_TRUE(waitUntil([&] { return m_agent.output().count("emptied the browser's cache") > emptied; }, 10000))
            << m_agent.output().right(3000).toStdString();
    }

    // Back, from a script that returns first; true once the tab committed something.
    ::testing::AssertionResult goBack()
    {
        const qsizetype navigated = m_control->navigations.size();
        if (!m_control->evaluate(QStringLiteral("setTimeout(() => history.back())")))
            return ::testing::AssertionFailure() << "cannot go back";
        if (!waitUntil([&] { return m_control->navigations.size() > navigated; }, 10000))
            return ::testing::AssertionFailure() << "nothing committed";
        return ::testing::AssertionSuccess();
    }

    QString m_siteOrigin;
    int m_visits = 0;
};

TEST_F(BackAfterBlockingTest, ShowsTheBlockPageAndNothingOfTheSite)
{
    ASSERT_NO_FATAL_FAILURE(visitThenLeave());
    ASSERT_NO_FATAL_FAILURE(blockTheSite());

    const qsizetype before = m_control->navigations.size();
    ASSERT_TRUE(goBack());
    ASSERT_TRUE(waitUntil([&] { return committedURL().startsWith(kBlockPagePrefix); }, 10000))
        << committedURL().toStdString() << "\n" << m_agent.output().right(3000).toStdString();
    // The site's page never showed again, from the back/forward cache or from the site; the
    // browser's own error page for the refused request may commit for a moment.
    for (qsizetype i = before; i < m_control->navigations.size(); ++i) {
        const BrowserControl::Navigation& shown = m_control->navigations[i];
        EXPECT_NE(shown.type.toStdString(), "BackForwardCacheRestore") << shown.url.toStdString();
        EXPECT_NE(shown.origin.toStdString(), m_siteOrigin.toStdString()) << shown.url.toStdString();
    }
    EXPECT_EQ(m_pages.requestsFor("later.test"), m_visits);
}

TEST_F(BackAfterBlockingTest, LeavesNoCopyInTheBackForwardCache)
{
    // With the agent running, Back is also held or sent away as it starts, which can hide a copy
    // left behind; with the agent gone, the copy would show.
    ASSERT_NO_FATAL_FAILURE(visitThenLeave());
    ASSERT_NO_FATAL_FAILURE(blockTheSite());
    m_agent.stop();

    const qsizetype misses = m_control->backForwardCacheMisses.size();
    ASSERT_TRUE(goBack());
    EXPECT_NE(m_control->navigations.last().type.toStdString(), "BackForwardCacheRestore");
    ASSERT_TRUE(waitUntil([&] { return m_control->backForwardCacheMisses.size() > misses; }, 5000));
    EXPECT_TRUE(m_control->backForwardCacheMisses.last().contains(QStringLiteral("CacheFlushed")))
        << m_control->backForwardCacheMisses.last().join(u',').toStdString();
}

} // namespace
