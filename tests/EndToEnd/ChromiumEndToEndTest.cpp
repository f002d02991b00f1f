/*
 * Tests on the ChromiumEndToEndTest fixture. They navigate a headless Chromium to loopback pages
 * and check three things: the agent sends blocked hosts and their subdomains to the data: block
 * page, records one activity entry per block, and lets other hosts load. The second test kills the
 * browser, starts a new one, and checks that blocking goes on.
 */
#include "EndToEndFixture.h"

namespace {

TEST_F(ChromiumEndToEndTest, BlocksASubdomainOfABlockedHostAndLeavesOtherHostsAlone)
{
    const QString blocked = m_pages.url(QStringLiteral("news.blocked.test"), QStringLiteral("/today?x=1"));
    ASSERT_TRUE(isBlocked(blocked));

    // The block page names the rule that matched and the address it replaced.
    const QString page = QUrl::fromPercentEncoding(committedURL().section(u',', 1).toUtf8());
    EXPECT_TRUE(page.contains(QStringLiteral("当前网址命中规则：<strong>blocked.test</strong>")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(blocked)) << page.toStdString();

    ASSERT_TRUE(waitUntil([&] { return !activity().isEmpty(); }, 5000)) << m_agent.output().right(3000).toStdString();
    const QList<BlockActivity> entries = activity();
    // first() is the newest entry, as the restart test below also relies on.
    EXPECT_EQ(entries.first().hostname, QStringLiteral("news.blocked.test"));
    EXPECT_EQ(entries.first().matchedDomain, QStringLiteral("blocked.test"));

    // An allowed host stays, once the agent has judged it.
    const QString allowed = m_pages.url(QStringLiteral("allowed.test"));
    ASSERT_TRUE(m_control->navigate(allowed));
    // The test waits for the agent's allow line before it checks the tab. Until then a redirect
    // could still come.
    ASSERT_TRUE(waitUntil([&] { return m_agent.output().contains("allow host=allowed.test"); }, 10000))
        << m_agent.output().right(3000).toStdString();
    EXPECT_EQ(tabURL(), allowed);
    EXPECT_EQ(committedURL(), allowed);
    // One visit, one redirect, one entry.
    EXPECT_EQ(activity().size(), 1);
    // A name that only ends like the blocked one is another host.
    const QString lookalike = m_pages.url(QStringLiteral("notblocked.test"));
    // notblocked.test ends with the letters "blocked.test" but is not a subdomain of it, so it
    // must load.
    ASSERT_TRUE(m_control->navigate(lookalike));
    ASSERT_TRUE(waitUntil([&] { return m_agent.output().contains("allow host=notblocked.test"); }, 10000));
    EXPECT_EQ(tabURL(), lookalike);
    EXPECT_EQ(committedURL(), lookalike);
}

TEST_F(ChromiumEndToEndTest, KeepsBlockingABrowserKilledAndStartedAgainMidSession)
{
    ASSERT_TRUE(isBlocked(m_pages.url(QStringLiteral("blocked.test"))));
    const qint64 firstBrowser = m_browser->processId();

    // The control is dropped before the browser it is connected to is stopped. startBrowser then
    // makes a new browser and a new control.
    m_control.reset();
    m_browser->stop();
    startBrowser();
    // A different process id shows that a new browser process is running.
    ASSERT_NE(m_browser->processId(), firstBrowser);

    ASSERT_TRUE(isBlocked(m_pages.url(QStringLiteral("www.blocked.test"))));
    // At least two entries: the block from before the restart is still in the log.
    ASSERT_TRUE(waitUntil([&] { return activity().size() >= 2; }, 5000));
    EXPECT_EQ(activity().first().hostname, QStringLiteral("www.blocked.test"));
}

} // namespace
