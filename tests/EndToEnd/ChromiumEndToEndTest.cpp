#include "Shared/ActivityLogStore.h"
#include "Shared/ConfigurationStore.h"
#include "harness/AgentProcess.h"
#include "harness/BrowserControl.h"
#include "harness/ChromiumProcess.h"
#include "harness/LoopbackPageServer.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

const QString kBlockPagePrefix = QStringLiteral("data:text/html");

// The real agent against a real headless Chromium, with a configuration that blocks
// blocked.test and its subdomains, and pages served on loopback.
class ChromiumEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ChromiumProcess::executable().isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(m_pages.listen());

        BlockedSite site;
        site.id = QUuid::createUuid();
        site.domain = QStringLiteral("blocked.test");
        site.includesSubdomains = true;
        site.createdAt = QDateTime::currentDateTimeUtc();
        BlockConfigurationSnapshot snapshot;
        snapshot.sites = {site};
        snapshot.activation.isEnabled = true;
        snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
        const Result<void> saved = ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot);
        ASSERT_TRUE(saved) << saved.error().toStdString();

        startBrowser();
        if (IsSkipped())
            return;
        const Result<void> agent =
            m_agent.start(QStringLiteral(TARNWALL_AGENT_PATH), m_home.configHome(), m_home.stateHome());
        ASSERT_TRUE(agent) << agent.error().toStdString();
    }

    void startBrowser()
    {
        m_browser = std::make_unique<ChromiumProcess>();
        const Result<void> started = m_browser->start();
        if (!started)
            GTEST_SKIP() << "chromium cannot be started here: " << started.error().toStdString();
        m_control = std::make_unique<BrowserControl>();
        const Result<void> connected = m_control->connectTo(m_browser->port(), m_browser->browserPath());
        ASSERT_TRUE(connected) << connected.error().toStdString();
        const Result<void> attached = m_control->attachToFirstTab();
        ASSERT_TRUE(attached) << attached.error().toStdString();
    }

    QString tabURL()
    {
        const Result<QString> url = m_control->currentURL();
        return url ? url.value() : QString();
    }

    // The address the tab last committed to, as the browser reported it.
    QString committedURL() const
    {
        return m_control->navigations.isEmpty() ? QString() : m_control->navigations.last().url;
    }

    // Navigates and waits until the tab has committed to the block page.
    ::testing::AssertionResult isBlocked(const QString& url)
    {
        const Result<void> navigated = m_control->navigate(url);
        if (!navigated)
            return ::testing::AssertionFailure() << navigated.error().toStdString();
        if (!waitUntil([&] { return committedURL().startsWith(kBlockPagePrefix); }, 10000)) {
            return ::testing::AssertionFailure()
                   << "the tab still shows " << committedURL().toStdString() << "\nagent:\n"
                   << m_agent.output().right(3000).toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    QList<BlockActivity> activity() const
    {
        const auto entries =
            ActivityLogStore(ActivityLogStore::kDefaultMaxEntries, m_home.activityLogFile()).entries();
        return entries ? entries.value() : QList<BlockActivity>();
    }

    TemporaryHome m_home;
    LoopbackPageServer m_pages;
    std::unique_ptr<ChromiumProcess> m_browser;
    std::unique_ptr<BrowserControl> m_control;
    AgentProcess m_agent;
};

TEST_F(ChromiumEndToEndTest, BlocksASubdomainOfABlockedHostAndLeavesOtherHostsAlone)
{
    const QString blocked = m_pages.url(QStringLiteral("news.blocked.test"), QStringLiteral("/today?x=1"));
    ASSERT_TRUE(isBlocked(blocked));

    // The block page names the rule that matched and the address it replaced.
    const QString page = QUrl::fromPercentEncoding(committedURL().section(u',', 1).toUtf8());
    EXPECT_TRUE(page.contains(QStringLiteral("当前网址命中规则：<strong>blocked.test</strong>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(blocked)) << page.toStdString();

    ASSERT_TRUE(waitUntil([&] { return !activity().isEmpty(); }, 5000));
    const QList<BlockActivity> entries = activity();
    EXPECT_EQ(entries.first().hostname, QStringLiteral("news.blocked.test"));
    EXPECT_EQ(entries.first().matchedDomain, QStringLiteral("blocked.test"));

    // An allowed host stays, once the agent has judged it.
    const QString allowed = m_pages.url(QStringLiteral("allowed.test"));
    ASSERT_TRUE(m_control->navigate(allowed));
    ASSERT_TRUE(waitUntil([&] { return m_agent.output().contains("allow host=allowed.test"); }, 10000))
        << m_agent.output().right(3000).toStdString();
    EXPECT_EQ(tabURL(), allowed);
    EXPECT_EQ(committedURL(), allowed);
    // One visit, one redirect, one entry.
    EXPECT_EQ(activity().size(), 1);
    // A name that only ends like the blocked one is another host.
    const QString lookalike = m_pages.url(QStringLiteral("notblocked.test"));
    ASSERT_TRUE(m_control->navigate(lookalike));
    ASSERT_TRUE(waitUntil([&] { return m_agent.output().contains("allow host=notblocked.test"); }, 10000));
    EXPECT_EQ(tabURL(), lookalike);
    EXPECT_EQ(committedURL(), lookalike);
}

TEST_F(ChromiumEndToEndTest, KeepsBlockingABrowserKilledAndStartedAgainMidSession)
{
    ASSERT_TRUE(isBlocked(m_pages.url(QStringLiteral("blocked.test"))));
    const qint64 firstBrowser = m_browser->processId();

    m_control.reset();
    m_browser->stop();
    startBrowser();
    ASSERT_NE(m_browser->processId(), firstBrowser);

    ASSERT_TRUE(isBlocked(m_pages.url(QStringLiteral("www.blocked.test"))));
    ASSERT_TRUE(waitUntil([&] { return activity().size() >= 2; }, 5000));
    EXPECT_EQ(activity().first().hostname, QStringLiteral("www.blocked.test"));
}

} // namespace
