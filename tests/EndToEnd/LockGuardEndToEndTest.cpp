/*
 * Runs the agent binary in a temporary home against a stored one-hour lock and checks how it
 * defends that lock. A lock removed from the configuration file is written back within three
 * seconds. A forward jump of the wall clock, made with libfaketime through a timestamp file the
 * test rewrites, moves the lock's end so it still lasts one real hour. A process named like a
 * browser is reported through a notification service registered on the session bus, then ended
 * after a grace period during a lock, and only reported outside a lock when closing is turned off.
 */
#include "NotificationService.h"
#include "Shared/ConfigurationStore.h"
#include "harness/AgentProcess.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The clock test is skipped when this file is absent.
const QString kFakeTimeLibrary = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");

BlockedSite site(const char* domain)
{
    // A new random id on each call, so the two sites that storeLock stores never share one.
    return BlockedSite{QUuid::createUuid(), QString::fromLatin1(domain), true,
                       QDateTime::currentDateTimeUtc()};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the open succeeds and every byte is written, so a short write counts as a
    // failure; truncating lets "+7200" fully replace "+0" in the timestamp file.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The real agent against an hour's lock, in a temporary home.
class LockGuardEndToEndTest : public ::testing::Test
{
protected:
    // Must run before startAgent so the agent finds the lock when it starts; unlocked, the
    // snapshot still has both sites and blocking on, only no end time.
    void storeLock(bool locked = true)
    {
        BlockConfigurationSnapshot snapshot;
        snapshot.sites = {site("video.test"), site("news.test")};
        snapshot.activation.isEnabled = true;
        if (locked)
            snapshot.activation.lockedUntil = m_lockStart.addSecs(3600);
        snapshot.activation.updatedAt = m_lockStart;
        ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot));
    }

    BlockConfigurationSnapshot stored() const
    {
        const auto loaded = ConfigurationStore(m_home.configurationFile()).loadSnapshot();
        // A missing or unreadable file reads as an empty snapshot with no lock, so a waitUntil
        // predicate keeps polling instead of failing.
        return loaded ? loaded.value() : BlockConfigurationSnapshot();
    }

    void startAgent()
    {
        const Result<void> started =
            m_agent.start(QStringLiteral(TARNWALL_AGENT_PATH), m_home.configHome(), m_home.stateHome());
        // On failure the agent's error text goes into the assertion message.
        ASSERT_TRUE(started) << started.error().toStdString();
        // The agent has taken the lock into its record once the record exists.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(guardRecord()); }, 5000));
    }

    QString guardRecord() const { return m_home.stateHome() + QStringLiteral("/tarnwall/lock-guard.json"); }

    ::testing::AssertionResult agentSays(const char* text, int timeoutMs)
    {
        // Polls the agent's output for up to timeoutMs, and on failure quotes its last 3000
        // characters.
        if (waitUntil([&] { return m_agent.output().contains(text); }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the agent never said " << text << ":\n"
                                             << m_agent.output().right(3000).toStdString();
    }

    TemporaryHome m_home;
    AgentProcess m_agent;
    // Fixed when the fixture is built, so the stored lock ends exactly 3600 s after this instant.
    const QDateTime m_lockStart = QDateTime::currentDateTimeUtc();
};

TEST_F(LockGuardEndToEndTest, ALockRemovedFromTheFileIsBackWithinThreeSeconds)
{
    storeLock();
    startAgent();
    // Read back after the agent started, so comparisons use the end time as the agent keeps it.
    const BlockConfigurationSnapshot locked = stored();

    // The edit undoes three things at once: the end time, the enabled flag and one of the two
    // sites; the checks below expect all three restored.
    BlockConfigurationSnapshot edited = locked;
    edited.activation.lockedUntil.reset();
    edited.activation.isEnabled = false;
    edited.sites.removeFirst();
    QElapsedTimer elapsed;
    // Started before the save, so the 3000 ms bound is measured from the moment the lock
    // disappears.
    elapsed.start();
    ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(edited));

    ASSERT_TRUE(waitUntil([&] { return stored().activation.lockedUntil.has_value(); }, 3000))
        << m_agent.output().right(3000).toStdString();
    EXPECT_LE(elapsed.elapsed(), 3000);
    const BlockConfigurationSnapshot restored = stored();
    // The original end time comes back, not a new hour counted from the restore.
    EXPECT_EQ(restored.activation.lockedUntil, locked.activation.lockedUntil);
    EXPECT_TRUE(restored.activation.isEnabled);
    EXPECT_EQ(restored.sites.size(), 2);
    EXPECT_TRUE(agentSays("已恢复", 1000));
}

TEST_F(LockGuardEndToEndTest, TheClockMovedTwoHoursForwardUnderTheAgentLeavesTheLockItsRealHour)
{
    if (!QFileInfo::exists(kFakeTimeLibrary))
        GTEST_SKIP() << "libfaketime is not installed (scripts/install-deps.sh installs it)";
    // "+0" starts the agent on the real time; the file is rewritten later to move its clock.
    const QString timestampFile = m_home.path() + QStringLiteral("/faketime");
    ASSERT_TRUE(writeFile(timestampFile, "+0\n"));
    m_agent.setEnvironment(QStringLiteral("LD_PRELOAD"), kFakeTimeLibrary);
    m_agent.setEnvironment(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), timestampFile);
    // Makes libfaketime read the file on every clock call, so the rewrite takes effect at once.
    m_agent.setEnvironment(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    // The clocks that cannot be set stay real, as they do when the system clock is changed.
    m_agent.setEnvironment(QStringLiteral("DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // In the sanitizer build the preloaded clock comes before the sanitizer's runtime, which the
    // runtime refuses unless told that the order is intended.
    QString sanitizerOptions = qEnvironmentVariable("ASAN_OPTIONS");
    // Adds to any existing sanitizer options, separated by ':', instead of replacing them.
    if (!sanitizerOptions.isEmpty())
        sanitizerOptions += u':';
    m_agent.setEnvironment(QStringLiteral("ASAN_OPTIONS"), sanitizerOptions + QStringLiteral("verify_asan_link_order=0"));

    storeLock();
    startAgent();
    const QDateTime lockedUntil = *stored().activation.lockedUntil;

    // Moves the agent's wall clock two hours ahead.
    ASSERT_TRUE(writeFile(timestampFile, "+7200\n"));
    // Were the boot clock faked too, the agent would see no jump and end the lock here.
    ASSERT_TRUE(agentSays("系统时间被调整 +7", 5000));
    // Gives the agent time to write the moved lock back.
    QTest::qWait(1500);

    const BlockConfigurationSnapshot after = stored();
    ASSERT_TRUE(after.activation.lockedUntil) << m_agent.output().right(3000).toStdString();
    EXPECT_TRUE(after.activation.isEnabled);
    // Moved by the jump, so it ends one real hour after it began.
    EXPECT_NEAR(double(lockedUntil.secsTo(*after.activation.lockedUntil)), 7200.0, 5.0);

    // A restarted agent under the same moved clock keeps the moved lock as it is.
    m_agent.stop();
    // The timestamp file still says +7200 and the environment set on m_agent stays, so the restart
    // runs under the moved clock.
    startAgent();
    QTest::qWait(1500);
    EXPECT_EQ(stored().activation.lockedUntil, after.activation.lockedUntil);
}

// A process shaped like a browser's main process that no route reaches: a copy of `sleep`
// named like the browser, started by this test and ended by it if the agent leaves it.
class UnreachableBrowserEndToEndTest : public LockGuardEndToEndTest
{
protected:
    void SetUp() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus there is nowhere to register the notification service.
        if (!bus.isConnected())
            GTEST_SKIP() << "no session bus (the suite runs under dbus-run-session)";
        // Started first, because the notices' times are compared with m_clock.elapsed().
        m_clock.start();
        ASSERT_TRUE(m_service.registerOn(bus));
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        ASSERT_FALSE(sleep.isEmpty());
        // A copy named chromium, so the agent takes it for the browser; the argument keeps it
        // running ten minutes.
        const QString browser = m_home.path() + QStringLiteral("/chromium");
        ASSERT_TRUE(QFile::copy(sleep, browser));
        m_browser.start(browser, {QStringLiteral("600")});
        ASSERT_TRUE(m_browser.waitForStarted(5000));
    }

    void TearDown() override
    {
        m_agent.stop();
        // The browser is killed only if the agent left it running.
        if (m_browser.state() != QProcess::NotRunning) {
            m_browser.kill();
            m_browser.waitForFinished(5000);
        }
        NotificationService::unregisterFrom(QDBusConnection::sessionBus());
    }

    QElapsedTimer m_clock;
    // Declared after m_clock, so the clock it is built with is already constructed.
    NotificationService m_service{m_clock};
    QProcess m_browser;
};

TEST_F(UnreachableBrowserEndToEndTest, DuringALockItIsToldOfThenClosedAfterTheGrace)
{
    storeLock();
    startAgent();
    ASSERT_TRUE(waitUntil([&] { return !m_service.notices.isEmpty(); }, 20000))
        << m_agent.output().right(3000).toStdString();
    EXPECT_EQ(m_service.notices[0].summary, QStringLiteral("有浏览器无法拦截"));
    EXPECT_TRUE(m_service.notices[0].body.contains(QStringLiteral("Chromium")));
    const qint64 toldAt = m_service.notices[0].atMs;

    ASSERT_TRUE(waitUntil([&] { return m_browser.state() == QProcess::NotRunning; }, 20000))
        << m_agent.output().right(3000).toStdString();
    // Measured from the notice's time to when the process was seen gone.
    const qint64 closedAfter = m_clock.elapsed() - toldAt;
    // The grace period is at least nine seconds.
    EXPECT_GE(closedAfter, 9000);
    // A crash exit means a signal ended it, not sleep finishing on its own.
    EXPECT_EQ(m_browser.exitStatus(), QProcess::CrashExit) << "ended by a signal";
    EXPECT_TRUE(agentSays("已关闭无法连接的浏览器", 1000));
}

TEST_F(UnreachableBrowserEndToEndTest, OutsideALockWithClosingOffItIsOnlyToldOf)
{
    // Written before the agent starts, so it reads the setting at launch.
    QSettings settings(m_home.configHome() + QStringLiteral("/tarnwall/Tarnwall.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("closesUnreachableBrowsersOutsideLocks"), 0);
    settings.sync();
    storeLock(false);
    startAgent();
    ASSERT_TRUE(waitUntil([&] { return !m_service.notices.isEmpty(); }, 20000))
        << m_agent.output().right(3000).toStdString();
    // The only notice must not speak of closing.
    EXPECT_FALSE(m_service.notices[0].body.contains(QStringLiteral("关闭")));
    // Longer than the nine-second grace seen during a lock, yet the process must still be running
    // and no second notice may arrive.
    QTest::qWait(12000);
    EXPECT_EQ(m_browser.state(), QProcess::Running);
    EXPECT_EQ(m_service.notices.size(), 1);
}

