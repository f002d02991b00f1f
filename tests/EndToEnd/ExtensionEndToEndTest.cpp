// Tarnwall's extension in Chromium as a user runs it: connected with tarnwallctl, started
// without any debugging switch, blocking through its native host while neither the agent nor
// the application runs.
#include "Shared/ActivityLogStore.h"
#include "Shared/ConfigurationStore.h"
#include "harness/ChromiumProcess.h"
#include "harness/LoopbackPageServer.h"
#include "harness/UserChromium.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

BlockedSite site(const QString& domain, bool includesSubdomains)
{
    return BlockedSite{QUuid::createUuid(), domain, includesSubdomains, QDateTime::currentDateTimeUtc()};
}

QString encoded(const QString& url)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(url));
}

class ExtensionEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ChromiumProcess::executable().isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
        QFile::setPermissions(runtimeFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_oldRuntimeFolder = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtimeFolder().toLocal8Bit());
        ASSERT_TRUE(m_pages.listen());
        save({site(QStringLiteral("blocked.test"), true), site(QStringLiteral("exact.test"), false)});

        const QString connected =
            ctl({QStringLiteral("browsers"), QStringLiteral("connect"), QStringLiteral("chromium")});
        ASSERT_EQ(m_lastExitCode, 0) << connected.toStdString();

        // The first page is blocked and loads before the host's first rules arrive: it goes to the
        // block page once they do, which shows that the extension is installed and listening.
        const Result<void> started = m_browser.start(m_home.path(), m_home.configHome(),
                                                     m_pages.url(QStringLiteral("first.blocked.test")));
        if (!started)
            GTEST_SKIP() << "chromium cannot be started here: " << started.error().toStdString();
        // The browser installs the extension on this first start, which on a loaded machine (the
        // parallel suite on two cores) has taken longer than 30 s.
        ASSERT_TRUE(isRecorded(QStringLiteral("first.blocked.test"), 60000))
            << m_browser.output().toStdString();
    }

    void TearDown() override
    {
        m_browser.stop();
        qputenv("XDG_RUNTIME_DIR", m_oldRuntimeFolder);
    }

    QString runtimeFolder() const { return m_home.path() + QStringLiteral("/run"); }

    void save(const QList<BlockedSite>& sites)
    {
        BlockConfigurationSnapshot snapshot;
        snapshot.sites = sites;
        snapshot.activation.isEnabled = true;
        snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
        const Result<void> saved = ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot);
        ASSERT_TRUE(saved) << saved.error().toStdString();
    }

    // The real tarnwallctl in the test's home; its standard output and error.
    QString ctl(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TARNWALL_CTL_PATH), arguments);
        process.waitForFinished(20000);
        m_lastExitCode = process.exitCode();
        return QString::fromUtf8(process.readAll());
    }

    int recordsFor(const QString& host) const
    {
        const auto entries =
            ActivityLogStore(ActivityLogStore::kDefaultMaxEntries, m_home.activityLogFile()).entries();
        if (!entries)
            return 0;
        return int(std::count_if(entries->cbegin(), entries->cend(),
                                 [&](const BlockActivity& entry) { return entry.hostname == host; }));
    }

    bool isRecorded(const QString& host, int timeoutMs = 10000)
    {
        return waitUntil([&] { return recordsFor(host) > 0; }, timeoutMs);
    }

    int requestsFor(const QString& host) const { return m_pages.requestsFor(host.toUtf8()); }

    // Opens an allowed page and waits until the site saw it: the browser has handled every
    // address opened before it.
    ::testing::AssertionResult openAllowed(const QString& host)
    {
        const int before = requestsFor(host);
        if (const Result<void> opened = m_browser.open(m_pages.url(host, QStringLiteral("/page"))); !opened)
            return ::testing::AssertionFailure() << opened.error().toStdString();
        if (!waitUntil([&] { return requestsFor(host) > before; }, 10000))
            return ::testing::AssertionFailure() << "the allowed page never reached the site\n"
                                                 << m_browser.output().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The first page of a start: waits up to a minute for the block page of `host`, and tells
    // the site's requests since `before` and the time from the first of them to the block page
    // ("-" when none reached the site). False when no block page came.
    bool waitForFirstPage(const QString& host, int before, QStringList& requests, QStringList& shownMs)
    {
        QElapsedTimer clock;
        clock.start();
        std::optional<qint64> reachedAt;
        const bool recorded = waitUntil(
            [&] {
                if (!reachedAt && requestsFor(host) > before)
                    reachedAt = clock.elapsed();
                return recordsFor(host) > 0;
            },
            60000);
        requests.append(QString::number(requestsFor(host) - before));
        shownMs.append(reachedAt ? QString::number(clock.elapsed() - *reachedAt) : QStringLiteral("-"));
        return recorded;
    }

    TemporaryHome m_home;
    QByteArray m_oldRuntimeFolder;
    LoopbackPageServer m_pages;
    UserChromium m_browser;
    int m_lastExitCode = -1;
};

TEST_F(ExtensionEndToEndTest, BlockedHostsNeverReachTheSiteAndAreRecordedOnce)
{
    EXPECT_TRUE(ctl({QStringLiteral("browsers")}).contains(QStringLiteral("chromium\t已通过扩展连接")));

    struct Path
    {
        const char* name;
        QString host;
        // What is opened from the command line to reach the host.
        std::function<QString(const QString& blocked)> opened;
    };
    const QString allowed = QStringLiteral("allowed.test");
    const Path paths[] = {
        {"command line", QStringLiteral("typed.blocked.test"),
         [](const QString& blocked) {
             return blocked;
         }},
        {"link", QStringLiteral("link.blocked.test"),
         [&](const QString& blocked) {
             return m_pages.url(allowed, QStringLiteral("/link?to=") + encoded(blocked));
         }},
        {"redirect", QStringLiteral("redirect.blocked.test"),
         [&](const QString& blocked) {
             return m_pages.url(allowed, QStringLiteral("/redirect?to=") + encoded(blocked));
         }},
        {"exact host", QStringLiteral("exact.test"),
         [](const QString& blocked) {
             return blocked;
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        const QString blocked = m_pages.url(path.host, QStringLiteral("/article?id=7"));
        ASSERT_TRUE(m_browser.open(path.opened(blocked)));
        ASSERT_TRUE(isRecorded(path.host)) << m_browser.output().toStdString();
        ASSERT_TRUE(openAllowed(allowed));
        EXPECT_EQ(requestsFor(path.host), 0);
        EXPECT_EQ(recordsFor(path.host), 1);
    }

    // A subdomain of a site blocked by its exact host is not blocked.
    ASSERT_TRUE(openAllowed(QStringLiteral("www.exact.test")));
    EXPECT_EQ(recordsFor(QStringLiteral("www.exact.test")), 0);

    // The browser keeps the extension out of private windows until the user lets it in; the
    // extension says so, and the browser's line names that door.
    EXPECT_TRUE(waitUntil([&] { return ctl({QStringLiteral("browsers")}).contains(QStringLiteral("无痕窗口未拦截")); },
                          10000))
        << ctl({QStringLiteral("browsers")}).toStdString();
}

TEST_F(ExtensionEndToEndTest, ASiteAddedWhileTheBrowserRunsIsBlockedInOpenTabsAndNewOnes)
{
    const QString added = QStringLiteral("added.test");
    ASSERT_TRUE(openAllowed(added));

    save({site(QStringLiteral("blocked.test"), true), site(added, true)});
    // The tab already showing the site goes to the block page.
    ASSERT_TRUE(isRecorded(added)) << m_browser.output().toStdString();

    ASSERT_TRUE(m_browser.open(m_pages.url(QStringLiteral("www.") + added, QStringLiteral("/later"))));
    ASSERT_TRUE(waitUntil([&] { return recordsFor(QStringLiteral("www.") + added) == 1; }, 10000));
    ASSERT_TRUE(openAllowed(QStringLiteral("allowed.test")));
    EXPECT_EQ(requestsFor(QStringLiteral("www.") + added), 0);
}

TEST_F(ExtensionEndToEndTest, TheBrowserKeepsBlockingWhenTheHostCannotRun)
{
    // Neither the agent nor the application runs in this test. Now the host goes too: its
    // manifest is removed, so the browser cannot start it again, and the running one is ended.
    ctl({QStringLiteral("browsers"), QStringLiteral("disconnect"), QStringLiteral("chromium")});
    ASSERT_EQ(m_lastExitCode, 0);
    const QStringList hosts =
        QDir(runtimeFolder() + QStringLiteral("/tarnwall/browser-hosts")).entryList(QDir::Files);
    ASSERT_FALSE(hosts.isEmpty());
    for (const QString& pid : hosts)
        ::kill(pid.toInt(), SIGTERM);
    ASSERT_TRUE(waitUntil(
        [&] { return !ctl({QStringLiteral("browsers")}).contains(QStringLiteral("已通过扩展连接")); },
        10000));

    const QString host = QStringLiteral("later.blocked.test");
    ASSERT_TRUE(m_browser.open(m_pages.url(host)));
    ASSERT_TRUE(openAllowed(QStringLiteral("allowed.test")));
    EXPECT_EQ(requestsFor(host), 0);
}

// The browser loads the extension's kept rules while it starts, after the first navigation of
// the start has begun: that first page reaches the site, and the block page replaces it once
// the host reports the tab. Tried here: the extension is not installed again at a start (its
// first install time stays), its dynamic rules are on disk, and a blocked address opened as
// soon as the browser is up sends nothing. Nothing a user account controls holds that first
// navigation; strict mode's policies do, being read before it. This test holds what the
// everyday route promises (every cold start ends on the block page, and later navigations send
// nothing) and prints the figure: TARNWALL_COLD_STARTS=10 for the figure in the README.
TEST_F(ExtensionEndToEndTest, AColdStartWithABlockedAddressEndsOnTheBlockPage)
{
    const int starts = std::max(1, qEnvironmentVariableIntValue("TARNWALL_COLD_STARTS"));
    const int trials = qEnvironmentVariableIsSet("TARNWALL_COLD_STARTS") ? starts : 3;
    QStringList requests;
    QStringList shownMs;
    for (int start = 0; start < trials; ++start) {
        m_browser.stop();
        const QString host = QStringLiteral("cold%1.blocked.test").arg(start);
        const Result<void> started = m_browser.start(m_home.path(), m_home.configHome(), m_pages.url(host));
        ASSERT_TRUE(started) << started.error().toStdString();
        // From the site's first request to the block page asking for its document.
        ASSERT_TRUE(waitForFirstPage(host, 0, requests, shownMs))
            << "no block page for " << host.toStdString() << "\n" << m_browser.output().toStdString();

        const QString later = QStringLiteral("later%1.blocked.test").arg(start);
        ASSERT_TRUE(m_browser.open(m_pages.url(later)));
        ASSERT_TRUE(openAllowed(QStringLiteral("allowed.test")));
        EXPECT_EQ(requestsFor(later), 0) << "a blocked address opened once the browser is up";
    }
    std::printf("cold starts with a blocked address: requests to the site per start: %s; ms from the "
                "first request to the block page: %s\n",
                qPrintable(requests.join(u' ')), qPrintable(shownMs.join(u' ')));
}

// A restored session opens its tabs as the first navigations of a start, so a site blocked while
// the browser was closed loads in its restored tab until the host, started by the extension,
// hands over the new rules; the extension then sends the open tab to the block page. This test
// holds that every such start ends on the block page and prints the figure:
// TARNWALL_RESTORED_STARTS=10 for the one in the README.
TEST_F(ExtensionEndToEndTest, ARestoredTabOfASiteBlockedWhileTheBrowserWasClosedEndsOnTheBlockPage)
{
    const int trials = std::max(1, qEnvironmentVariableIntValue("TARNWALL_RESTORED_STARTS"));
    QList<BlockedSite> sites{site(QStringLiteral("blocked.test"), true), site(QStringLiteral("exact.test"), false)};
    QStringList requests;
    QStringList shownMs;
    for (int start = 0; start < trials; ++start) {
        const QString host = QStringLiteral("restored%1.test").arg(start);
        ASSERT_TRUE(openAllowed(host));
        // The browser saves its session a few seconds after a change, and a quit by signal does
        // not save it: quit once the tab is in it, as a user would some time after opening it.
        const QDir sessions(m_home.configHome() + QStringLiteral("/chromium/Default/Sessions"));
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QFileInfo& file : sessions.entryInfoList({QStringLiteral("Session_*")}, QDir::Files)) {
                    QFile saved(file.filePath());
                    if (saved.open(QIODevice::ReadOnly) && saved.readAll().contains(host.toUtf8()))
                        return true;
                }
                return false;
            },
            30000))
            << "the browser never saved the tab in its session";
        m_browser.stop();
        sites.append(site(host, true));
        save(sites);

        const int before = requestsFor(host);
        // No address of its own: the restored tab stays the one in front.
        const Result<void> started =
            m_browser.start(m_home.path(), m_home.configHome(), QString(), {QStringLiteral("--restore-last-session")});
        ASSERT_TRUE(started) << started.error().toStdString();
        ASSERT_TRUE(waitForFirstPage(host, before, requests, shownMs))
            << "the restored tab of " << host.toStdString() << " never reached the block page ("
            << requestsFor(host) - before << " requests)\n"
            << m_browser.output().toStdString();

        const QString later = QStringLiteral("later.") + host;
        ASSERT_TRUE(m_browser.open(m_pages.url(later)));
        ASSERT_TRUE(openAllowed(QStringLiteral("allowed.test")));
        EXPECT_EQ(requestsFor(later), 0) << "a newly blocked site opened once the browser is up";
    }
    std::printf("restored tabs of a site blocked while the browser was closed: requests to the site per "
                "start: %s; ms from the first request to the block page: %s\n",
                qPrintable(requests.join(u' ')), qPrintable(shownMs.join(u' ')));
}

} // namespace
