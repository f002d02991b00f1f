// During a lock the agent's watch tells of and closes browsers it cannot block in, and only
// those: a second Chromium instance beside the one connected by the extension, and a browser
// under another name. Each test starts its own browsers with their own homes and profiles;
// the agent watches only this test's process tree.
#include "NotificationService.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/ConfigurationStore.h"
#include "harness/AgentProcess.h"
#include "harness/ChromiumProcess.h"
#include "harness/LoopbackPageServer.h"
#include "harness/ProcessTree.h"
#include "harness/UserChromium.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class OtherBrowsersEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            GTEST_SKIP() << "no session bus (the suite runs under dbus-run-session)";
        m_clock.start();
        ASSERT_TRUE(m_service.registerOn(bus));
        // The browsers' hosts and the agent share this runtime folder, as one user's session does.
        ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
        QFile::setPermissions(runtimeFolder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_oldRuntimeFolder = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtimeFolder().toLocal8Bit());
        ASSERT_TRUE(m_pages.listen());

        const QDateTime now = QDateTime::currentDateTimeUtc();
        BlockConfigurationSnapshot snapshot;
        snapshot.sites = {BlockedSite{QUuid::createUuid(), QStringLiteral("blocked.test"), true, now}};
        snapshot.activation.isEnabled = true;
        snapshot.activation.lockedUntil = now.addSecs(3600);
        snapshot.activation.updatedAt = now;
        ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot));
    }

    void TearDown() override
    {
        m_agent.stop();
        NotificationService::unregisterFrom(QDBusConnection::sessionBus());
        qputenv("XDG_RUNTIME_DIR", m_oldRuntimeFolder);
    }

    QString runtimeFolder() const { return m_home.path() + QStringLiteral("/run"); }

    void startAgent()
    {
        const Result<void> started = m_agent.start(QStringLiteral(TARNWALL_AGENT_PATH), m_home.configHome(),
                                                   m_home.stateHome(), true, runtimeFolder());
        ASSERT_TRUE(started) << started.error().toStdString();
    }

    // Waits for the agent's one notice about `name` and for `isRunning` to turn false after it.
    void expectToldOfThenClosed(const QString& name, const std::function<bool()>& isRunning)
    {
        ASSERT_TRUE(waitUntil([&] { return !m_service.notices.isEmpty(); }, 30000))
            << m_agent.output().right(3000).toStdString();
        EXPECT_EQ(m_service.notices[0].summary, QStringLiteral("有浏览器无法拦截"));
        EXPECT_TRUE(m_service.notices[0].body.contains(name)) << m_service.notices[0].body.toStdString();
        const qint64 toldAt = m_service.notices[0].atMs;
        ASSERT_TRUE(waitUntil([&] { return !isRunning(); }, 30000))
            << m_agent.output().right(3000).toStdString();
        EXPECT_GE(m_clock.elapsed() - toldAt, 9000);
        EXPECT_TRUE(m_agent.output().contains("已关闭无法连接的浏览器"));
    }

    // Whether the agent told of a browser by this process id.
    bool saysProcess(qint64 pid)
    {
        return m_agent.output().contains(QStringLiteral("（进程 %1）").arg(pid).toUtf8());
    }
    // The agent's lines naming a process, for a failure message.
    QByteArray processLines()
    {
        QByteArray lines;
        for (const QByteArray& line : m_agent.output().split('\n')) {
            if (line.contains("（进程 "))
                lines += line + '\n';
        }
        return lines;
    }

    TemporaryHome m_home;
    QByteArray m_oldRuntimeFolder;
    LoopbackPageServer m_pages;
    QElapsedTimer m_clock;
    NotificationService m_service{m_clock};
    AgentProcess m_agent;
};

bool isRecorded(const TemporaryHome& home, const QString& host)
{
    const auto entries = ActivityLogStore(ActivityLogStore::kDefaultMaxEntries, home.activityLogFile()).entries();
    return entries && std::any_of(entries->cbegin(), entries->cend(),
                                  [&](const BlockActivity& entry) { return entry.hostname == host; });
}

TEST_F(OtherBrowsersEndToEndTest, OfTwoChromiumInstancesOnlyTheOneWithoutTheExtensionIsClosed)
{
    if (ChromiumProcess::executable().isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    QProcess ctl;
    ctl.setProcessChannelMode(QProcess::MergedChannels);
    ctl.start(QStringLiteral(TARNWALL_CTL_PATH), {QStringLiteral("browsers"), QStringLiteral("connect"),
                                                  QStringLiteral("chromium")});
    ASSERT_TRUE(ctl.waitForFinished(20000));
    ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAll().toStdString();

    // The connected instance: its first page goes to the block page once the extension's host
    // answers, so its host runs before the agent looks.
    UserChromium connected;
    const QString first = QStringLiteral("first.blocked.test");
    const Result<void> started = connected.start(m_home.path(), m_home.configHome(), m_pages.url(first));
    if (!started)
        GTEST_SKIP() << "chromium cannot be started here: " << started.error().toStdString();
    // The browser installs the extension on this first start, which on a loaded machine (the
    // parallel suite on two cores) has taken longer than 30 s.
    ASSERT_TRUE(waitUntil([&] { return isRecorded(m_home, first); }, 60000)) << connected.output().toStdString();

    // The second instance: a home and a profile folder of its own, where no extension was set up.
    const QString secondHome = m_home.path() + QStringLiteral("/second");
    ASSERT_TRUE(QDir().mkpath(secondHome));
    UserChromium second;
    ASSERT_TRUE(second.start(secondHome, secondHome + QStringLiteral("/config"), QStringLiteral("about:blank"),
                             {QStringLiteral("--user-data-dir=") + secondHome + QStringLiteral("/profile")}));

    ASSERT_TRUE(waitUntil([&] { return !ProcessTree::descendants(second.processId()).isEmpty(); }, 10000))
        << second.output().toStdString();

    const qint64 secondProcess = second.processId();

    startAgent();
    expectToldOfThenClosed(QStringLiteral("Chromium"), [&] { return second.isRunning(); });
    EXPECT_TRUE(saysProcess(secondProcess)) << processLines().toStdString();

    // The connected one was never told of: by now it would have been, twice over.
    EXPECT_TRUE(connected.isRunning());
    EXPECT_EQ(m_service.notices.size(), 1);
    EXPECT_FALSE(saysProcess(connected.processId())) << processLines().toStdString();
}

TEST_F(OtherBrowsersEndToEndTest, AFirefoxStartedAsFirefoxIsToldOfAndClosed)
{
    const QString esr = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("firefox-esr"))).canonicalFilePath();
    if (esr.isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed";
    // Firefox under its own name, as Mozilla's build and the snap are started.
    const QString bin = m_home.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::link(esr, bin + QStringLiteral("/firefox")));
    const QString home = m_home.path() + QStringLiteral("/firefox-home");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/profile")));

    QProcess firefox;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("MOZ_HEADLESS"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    firefox.setProcessEnvironment(environment);
    firefox.setProcessChannelMode(QProcess::MergedChannels);
    firefox.start(bin + QStringLiteral("/firefox"),
                  {QStringLiteral("-headless"), QStringLiteral("-no-remote"), QStringLiteral("-profile"),
                   home + QStringLiteral("/profile"), m_pages.url(QStringLiteral("127.0.0.1"))});
    ASSERT_TRUE(firefox.waitForStarted(10000));
    // Its pages run in child processes of the same program; they must not be told of as browsers.
    ASSERT_TRUE(waitUntil([&] { return m_pages.requestsFor("127.0.0.1") > 0; }, 30000))
        << firefox.readAll().toStdString();

    startAgent();
    expectToldOfThenClosed(QStringLiteral("Firefox"), [&] { return firefox.state() != QProcess::NotRunning; });
    EXPECT_EQ(m_service.notices.size(), 1);
    ProcessTree::stop(firefox);
}

} // namespace
