/*
 * Tests that the agent's lock guard undoes edits the application would refuse and keeps every
 * other edit, while a duration lock or an enabled schedule window is in force. Each test stores a
 * snapshot, then starts the real agent with a manual wall clock, a manual boot clock and a guard
 * record under the state home. pass() then moves time, ticking the agent once per simulated
 * second. Edits go through the real AppViewModel on the same file or rewrite the file by hand, and
 * the file is read back after the next tick. Other cases move the wall clock apart from the boot
 * clock, restart the agent, or corrupt its record.
 */
#include "ManualBootClock.h"
#include "ManualClock.h"
#include "SimulatedDesktop.h"
#include "TarnwallAgent/TarnwallAgent.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TemporaryHome.h"
#include "TestInstants.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The agent and the model both use this UTC calendar, so schedule minutes of day line up with the
// UTC instants used throughout.
const Calendar kUtc(QTimeZone::utc());
// Every snapshot date, clock start and lock end is built from this instant.
const QDateTime kStart = utc("2026-03-02T08:00:00Z");

// Each site carries the true flag and kStart, so two sites built from one name differ only in
// their UUID.
BlockedSite site(const char* domain)
{
    return BlockedSite{QUuid::createUuid(), QString::fromLatin1(domain), true, kStart};
}

BlockedApplication application(const char* desktopFileID)
{
    const QString id = QString::fromLatin1(desktopFileID);
    // The ID fills the first two text fields and yields a single path under /opt/, so applications
    // built here differ only by ID and UUID.
    return BlockedApplication{QUuid::createUuid(), id, id, {QStringLiteral("/opt/") + id}, {}, {}, kStart};
}

// The real agent on a temporary home, with wall and boot clocks that move only when told to,
// and the application's real model on the same configuration file.
class LockGuardTest : public ::testing::Test
{
public:
    // The agent shares the fixture's clocks, so advancing them from the test moves what the agent
    // sees. The unlock delay is read through a lambda on this fixture, so the agent sees
    // m_unlockDelaySeconds as it stands when asked.
    void startAgent()
    {
        TarnwallAgent::Dependencies dependencies;
        dependencies.store = std::make_unique<ConfigurationStore>(m_home.configurationFile());
        dependencies.engine.activityLogStore =
            std::make_unique<ActivityLogStore>(200, m_home.activityLogFile());
        dependencies.engine.platform = m_desktop.blockerPlatform();
        dependencies.engine.clock = m_clock;
        dependencies.calendar = [] {
            return kUtc;
        };
        // The guard record lives outside the configuration file, which is how the agent can
        // restore what a hand edit removed.
        dependencies.guardStore = std::make_unique<GuardRecordStore>(guardFile());
        dependencies.bootClock = m_boot;
        dependencies.unlockDelaySeconds = [this] {
            return m_unlockDelaySeconds;
        };
        dependencies.writeLine = [](const QByteArray&) {
        };
        m_agent = std::make_unique<TarnwallAgent>(std::move(dependencies));
        // Every caller has already stored a snapshot, so start() reads the intended configuration
        // from the file.
        m_agent->start();
    }

    // Built lazily on first use and reloaded on every call, so each application edit starts from
    // what the agent last wrote to the file.
    AppViewModel& model()
    {
        if (!m_model) {
            AppViewModel::Dependencies dependencies;
            dependencies.store = std::make_unique<ConfigurationStore>(m_home.configurationFile());
            dependencies.engine.activityLogStore =
                std::make_unique<ActivityLogStore>(200, m_home.activityLogFile());
            dependencies.engine.platform = m_desktop.blockerPlatform();
            dependencies.engine.clock = m_clock;
            dependencies.calendar = [] {
                return kUtc;
            };
            dependencies.formatShortTime = [](QTime time) {
                return time.toString(QStringLiteral("HH:mm"));
            };
            dependencies.writeLine = [](const QByteArray&) {
            };
            m_model = std::make_unique<AppViewModel>(std::move(dependencies));
        }
        m_model->load();
        return *m_model;
    }

    QString guardFile() const { return m_home.stateHome() + QStringLiteral("/tarnwall/lock-guard.json"); }

    void store(const BlockConfigurationSnapshot& snapshot)
    {
        ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot));
    }
    BlockConfigurationSnapshot stored() const
    {
        // Each call opens a fresh store, so it reflects the file as last written by the agent, the
        // model or a hand edit.
        return ConfigurationStore(m_home.configurationFile()).loadSnapshot().value();
    }

    // Real time passing: both clocks move alike, and the agent's timer fires each second.
    void pass(qint64 seconds)
    {
        // Each iteration is one second: wall clock +1 s and boot clock +1000 ms, then one tick. So
        // pass(1800) is half an hour in which the two clocks never disagree.
        for (qint64 i = 0; i < seconds; ++i) {
            m_clock->advanceSeconds(1);
            m_boot->advanceMilliseconds(1000);
            m_agent->timerTick();
        }
    }

    // An hour's lock on three sites and two applications, started by the application, seen by the agent.
    BlockConfigurationSnapshot lockForAnHour(qint64 unlockDelaySeconds = 1800)
    {
        // Set before startAgent so the delay the agent reads from the start is this one.
        m_unlockDelaySeconds = unlockDelaySeconds;
        BlockConfigurationSnapshot snapshot;
        snapshot.sites = {site("video.test"), site("news.test"), site("chat.test")};
        snapshot.applications = {application("org.example.Game.desktop"),
                                 application("org.example.Chat.desktop")};
        snapshot.activation.isEnabled = true;
        // The lock ends at kStart + 3600, one hour after the time both clocks start from.
        snapshot.activation.lockedUntil = kStart.addSecs(3600);
        snapshot.activation.updatedAt = kStart;
        store(snapshot);
        startAgent();
        return snapshot;
    }

    TemporaryHome m_home;
    SimulatedDesktop m_desktop;
    // The agent and the model share this clock, so they read the same wall time.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(kStart);
    // Only the agent is given a boot clock.
    std::shared_ptr<ManualBootClock> m_boot = std::make_shared<ManualBootClock>();
    qint64 m_unlockDelaySeconds = 0;
    // Reset by the restart tests to stop the agent while the file and both clocks stay as they
    // are.
    std::unique_ptr<TarnwallAgent> m_agent;
    // Null until model() is first called, so tests that never use the application never build one.
    std::unique_ptr<AppViewModel> m_model;
};

// One change to the stored configuration during the lock, by hand or through the application.
struct Edit
{
    // Also the test name, with every character but letters and digits turned into an underscore by
    // the instantiation below.
    const char* name;
    // Passed to lockForAnHour; 0 only for the case whose unlock needs no wait.
    qint64 unlockDelaySeconds;
    // Makes the edit; the snapshot argument is the stored one read just before, used by cases that
    // need an ID from it.
    std::function<void(LockGuardTest&, BlockConfigurationSnapshot&)> change;
    // True when the next tick must bring back the locked state; false when the file must stay
    // exactly as written.
    bool restored;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const Edit& edit, std::ostream* out)
{
    *out << edit.name;
}

class LockGuardEdits : public LockGuardTest, public ::testing::WithParamInterface<Edit>
{};

// Reads the file, edits the snapshot and writes it straight back, so none of the application's own
// rules apply.
void byHand(LockGuardTest& test, const std::function<void(BlockConfigurationSnapshot&)>& edit)
{
    BlockConfigurationSnapshot snapshot = test.stored();
    edit(snapshot);
    test.store(snapshot);
}

AppViewModel& app(LockGuardTest& test)
{
    return test.model();
}

// The application cases and the last three hand edits must be kept as written. The other hand
// edits end, shorten or weaken the lock, and must be undone on the next tick.
const Edit kEdits[] = {
    // What the application itself does during a lock.
    {"app extends the lock by an hour", 1800, [](auto& t, auto&) { app(t).updateDurationLock(2); }, false},
    {"app requests an unlock after the wait", 1800,
     [](auto& t, auto&) { app(t).requestStopDurationLock(0.5); }, false},
    {"app requests an unlock when no wait is set", 0,
     [](auto& t, auto&) { app(t).requestStopDurationLock(0); }, false},
    {"app pauses for 15 minutes", 1800, [](auto& t, auto&) { app(t).pause(15); }, false},
    {"app adds a site", 1800, [](auto& t, auto&) { app(t).addSite(QStringLiteral("games.test"), true); },
     false},
    {"app adds a schedule", 1800, [](auto& t, auto&) { app(t).addDailySchedule(); }, false},
    {"app tries to remove a site", 1800, [](auto& t, auto& s) { app(t).deleteSites({s.sites.first().id}); },
     false},
    {"app tries to remove an application", 1800,
     [](auto& t, auto& s) { app(t).deleteApplications({s.applications.first().id}); }, false},
    {"app tries the tray switch", 1800, [](auto& t, auto&) { app(t).toggleEnabled(); }, false},
    // Hand edits that would end or shorten the lock.
    {"lockedUntil removed", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.activation.lockedUntil.reset(); }); }, true},
    {"lock switched off as the application's stop would", 1800,
     [](auto& t, auto&) {
         // Both fields at once, so the guard must restore the switch and the end together.
         byHand(t, [](auto& s) {
             s.activation.isEnabled = false;
             s.activation.lockedUntil.reset();
         });
     },
     true},
    {"lockedUntil moved earlier", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.activation.lockedUntil = kStart.addSecs(60); }); }, true},
    {"isEnabled cleared", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.activation.isEnabled = false; }); }, true},
    {"unlock requested without the wait", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.activation.pendingUnlockUntil = kStart.addSecs(5); }); },
     true},
    {"pause of ten hours", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.activation.pausedUntil = kStart.addSecs(36000); }); },
     true},
    {"a site removed", 1800, [](auto& t, auto&) { byHand(t, [](auto& s) { s.sites.removeLast(); }); }, true},
    {"every site removed", 1800, [](auto& t, auto&) { byHand(t, [](auto& s) { s.sites.clear(); }); }, true},
    {"a site narrowed to its exact name", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.sites[1].includesSubdomains = false; }); }, true},
    {"a site renamed", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.sites[0].domain = QStringLiteral("elsewhere.test"); }); },
     true},
    {"an application removed", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.applications.removeFirst(); }); }, true},
    // Hand edits the application could have made.
    {"lock extended by hand", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.activation.lockedUntil = kStart.addSecs(7200); }); },
     false},
    {"site added by hand", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.sites.append(site("added.test")); }); }, false},
    {"application added by hand", 1800,
     [](auto& t, auto&) { byHand(t, [](auto& s) { s.applications.append(application("added.desktop")); }); },
     false},
};

// Ten seconds into the lock the edit is made, and one more tick decides. Kept cases must match the
// written file exactly. Restored ones must have the original switch, end, sites and applications,
// with neither a pending unlock nor a pause.
TEST_P(LockGuardEdits, RestoresOnlyWhatTheApplicationWouldRefuse)
{
    const Edit& edit = GetParam();
    const BlockConfigurationSnapshot locked = lockForAnHour(edit.unlockDelaySeconds);
    pass(10);

    BlockConfigurationSnapshot before = stored();
    edit.change(*this, before);
    const BlockConfigurationSnapshot written = stored();
    pass(1);
    const BlockConfigurationSnapshot after = stored();

    if (!edit.restored) {
        EXPECT_EQ(after, written);
        return;
    }
    // A restore must change the file, so a restored case whose edit left nothing to undo would
    // fail here.
    EXPECT_NE(after, written);
    EXPECT_TRUE(after.activation.isEnabled);
    ASSERT_TRUE(after.activation.lockedUntil);
    EXPECT_EQ(*after.activation.lockedUntil, *locked.activation.lockedUntil);
    EXPECT_EQ(after.activation.pendingUnlockUntil, std::nullopt);
    EXPECT_EQ(after.activation.pausedUntil, std::nullopt);
    for (const BlockedSite& guarded : locked.sites)
        EXPECT_TRUE(after.sites.contains(guarded)) << guarded.domain.toStdString();
    // Together with contains(), equal sizes mean no site is left over. A renamed site comes back
    // under its old name, with nothing under the new one.
    EXPECT_EQ(after.sites.size(), locked.sites.size());
    for (const BlockedApplication& guarded : locked.applications)
        EXPECT_TRUE(after.applications.contains(guarded)) << guarded.desktopFileID.toStdString();
    EXPECT_EQ(after.applications.size(), locked.applications.size());
}

// Test names may hold only letters, digits and underscores, so "app pauses for 15 minutes" becomes
// "app_pauses_for_15_minutes".
INSTANTIATE_TEST_SUITE_P(DuringALock, LockGuardEdits, ::testing::ValuesIn(kEdits), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// One hand edit drops lockedUntil and also replaces the three sites with added.test. The guard
// restores the end and the three sites but keeps the new one.
TEST_F(LockGuardTest, KeepsOtherChangesOfAnEditItUndoes)
{
    const BlockConfigurationSnapshot locked = lockForAnHour();
    pass(2);
    BlockConfigurationSnapshot edited = stored();
    edited.activation.lockedUntil.reset();
    edited.sites = {site("added.test")};
    store(edited);
    pass(1);

    const BlockConfigurationSnapshot after = stored();
    EXPECT_EQ(after.activation.lockedUntil, locked.activation.lockedUntil);
    // The three restored originals plus added.test.
    EXPECT_EQ(after.sites.size(), 4);
    EXPECT_TRUE(std::any_of(after.sites.cbegin(), after.sites.cend(),
                            [](const BlockedSite& s) { return s.domain == QStringLiteral("added.test"); }));
}

// With an 1800 s unlock delay, lockedUntil survives 1799 ticks after the request and is cleared by
// the 1800th. After that, hand edits are no longer guarded.
TEST_F(LockGuardTest, LetsTheLockEndWhenItsEndOrTheRequestedUnlockPasses)
{
    lockForAnHour();
    model().requestStopDurationLock(0.5);
    // The application saves on its own worker.
    m_model->waitForSave();
    pass(1799);
    EXPECT_TRUE(stored().activation.lockedUntil);
    pass(1);
    EXPECT_FALSE(stored().activation.lockedUntil);

    // Once ended, the sites may go.
    BlockConfigurationSnapshot edited = stored();
    edited.sites.clear();
    store(edited);
    pass(1);
    EXPECT_TRUE(stored().sites.isEmpty());
}

// There is no duration lock here: a window from minute 7 * 60 to 10 * 60 on every weekday covers
// kStart at 08:00 UTC. A site removed inside the window comes back, switching the schedule off is
// kept, and after that a removal sticks.
TEST_F(LockGuardTest, HoldsTheSitesWhileAScheduleWindowRunsButLetsTheScheduleGo)
{
    m_unlockDelaySeconds = 0;
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {site("video.test"), site("news.test")};
    snapshot.schedules = {ScheduleWindow{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("每日锁定"),
                                         7 * 60, 10 * 60, WeekdaySet::all(), true}};
    snapshot.activation.updatedAt = kStart;
    store(snapshot);
    startAgent();
    pass(1);

    BlockConfigurationSnapshot edited = stored();
    edited.sites.removeFirst();
    store(edited);
    pass(1);
    EXPECT_EQ(stored().sites.size(), 2) << "a site removed in the window is back";

    edited = stored();
    edited.schedules.first().isEnabled = false;
    store(edited);
    pass(1);
    EXPECT_FALSE(stored().schedules.first().isEnabled) << "switching the schedule off is the way out";
    edited = stored();
    edited.sites.removeFirst();
    store(edited);
    pass(1);
    EXPECT_EQ(stored().sites.size(), 1);
}

// While the agent is down, the file is edited to end the lock and drop every site. The restarted
// agent restores both from its guard record, before the first tick.
TEST_F(LockGuardTest, HoldsTheLockAcrossAnAgentRestartFromItsRecord)
{
    const BlockConfigurationSnapshot locked = lockForAnHour();
    pass(1);
    m_agent.reset();
    BlockConfigurationSnapshot edited = stored();
    edited.activation.isEnabled = false;
    edited.activation.lockedUntil.reset();
    edited.sites.clear();
    store(edited);

    startAgent();
    EXPECT_EQ(stored().activation.lockedUntil, locked.activation.lockedUntil);
    EXPECT_EQ(stored().sites.size(), 3);
    const QFile record(guardFile());
    // The record must grant read permission to neither group nor others.
    EXPECT_EQ(record.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// A record that is not JSON is moved aside under a lock-guard.json.corrupt- name. The agent then
// guards the stored file as it finds it, here the fresh hour's lock.
TEST_F(LockGuardTest, AnUnreadableRecordIsKeptAsideAndTheFileTakenAsItIs)
{
    QDir().mkpath(QFileInfo(guardFile()).path());
    QFile garbage(guardFile());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("{not json");
    garbage.close();
    lockForAnHour();
    const QStringList asides = QDir(QFileInfo(guardFile()).path())
                                   .entryList({QStringLiteral("lock-guard.json.corrupt-*")}, QDir::Files);
    EXPECT_EQ(asides.size(), 1);
    ASSERT_TRUE(m_agent->guard());
    EXPECT_EQ(m_agent->guard()->guarded, stored());
}

// Changes of the wall clock while the boot clock runs on.
struct ClockChange
{
    const char* name;
    // How far the wall clock moves in the single step.
    qint64 wallSeconds;
    // How far the boot clock moves in the same step.
    qint64 bootSeconds;
    // How far lockedUntil, pendingUnlockUntil and pausedUntil must each move.
    qint64 expectedShiftSeconds;
};

void PrintTo(const ClockChange& change, std::ostream* out)
{
    *out << change.name;
}

class ClockChanges : public LockGuardTest, public ::testing::WithParamInterface<ClockChange>
{};

// The shift is the wall jump less the boot time that passed: 7200 − 1 = 7199, and 86700 − 300 =
// 86400. A suspend moves both clocks alike and shifts nothing. A gap of 4 − 1 = 3 s counts as no
// jump, and a backward jump shifts nothing.
const ClockChange kClockChanges[] = {
    {"two hours forward", 7200, 1, 7199},
    {"a day forward during a suspend of five minutes", 86400 + 300, 300, 86400},
    {"a suspend of five minutes", 300, 300, 0},
    {"a few seconds forward", 4, 1, 0},
    {"an hour back", -3600, 1, 0},
};

TEST_P(ClockChanges, MoveTheLockPauseAndRequestedUnlockForwardOnlyForAForwardJump)
{
    const ClockChange& change = GetParam();
    lockForAnHour();
    // Both at once only by hand (the application's pause drops a requested unlock), within
    // what the application could have set.
    byHand(*this, [](BlockConfigurationSnapshot& s) {
        s.activation.pendingUnlockUntil = kStart.addSecs(1800);
        s.activation.pausedUntil = kStart.addSecs(900);
    });
    pass(1);
    const ActivationState before = stored().activation;
    ASSERT_EQ(before.pendingUnlockUntil, kStart.addSecs(1800));

    m_clock->advanceSeconds(change.wallSeconds);
    m_boot->advanceMilliseconds(change.bootSeconds * 1000);
    // One tick only, so the clocks differ by exactly the case's amounts and pass() adds nothing.
    m_agent->timerTick();

    const ActivationState after = stored().activation;
    ASSERT_TRUE(after.lockedUntil && after.pendingUnlockUntil && after.pausedUntil);
    EXPECT_EQ(*after.lockedUntil, before.lockedUntil->addSecs(change.expectedShiftSeconds));
    EXPECT_EQ(*after.pendingUnlockUntil, before.pendingUnlockUntil->addSecs(change.expectedShiftSeconds));
    EXPECT_EQ(*after.pausedUntil, before.pausedUntil->addSecs(change.expectedShiftSeconds));
}

INSTANTIATE_TEST_SUITE_P(WallClock, ClockChanges, ::testing::ValuesIn(kClockChanges), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// After 600 real seconds the wall clock jumps two hours with no boot time passing, so the lock
// moves 7200 s later. It ends 3000 real seconds after the jump, not at the original wall-clock
// end.
TEST_F(LockGuardTest, ALockEndsOneRealHourAfterItBeganWhenTheClockIsMovedForward)
{
    lockForAnHour();
    pass(600);
    m_clock->advanceSeconds(2 * 3600);
    m_agent->timerTick();
    pass(2999);
    EXPECT_TRUE(stored().activation.lockedUntil) << "still locked a second before the real hour";
    pass(1);
    EXPECT_FALSE(stored().activation.lockedUntil);
}

// While no agent runs, the wall clock moves 7200 s and the boot clock 10 s, so the restarted agent
// shifts the lock by 7190 s.
TEST_F(LockGuardTest, ARestartedAgentCatchesAJumpMadeWhileItWasStopped)
{
    const BlockConfigurationSnapshot locked = lockForAnHour();
    pass(1);
    m_agent.reset();
    m_clock->advanceSeconds(7200);
    m_boot->advanceMilliseconds(10'000);
    startAgent();
    ASSERT_TRUE(stored().activation.lockedUntil);
    EXPECT_EQ(*stored().activation.lockedUntil, locked.activation.lockedUntil->addSecs(7190));

    // After a reboot the readings cannot be compared; the lock counts by the wall clock.
    m_agent.reset();
    // The new boot identity makes the readings incomparable, so the 3-hour jump is not subtracted.
    // The wall time, about 18000 s past kStart, is beyond the shifted end at 10790 s, and the lock
    // ends.
    m_boot->reboot(QStringLiteral("second-boot"));
    m_clock->advanceSeconds(3 * 3600);
    startAgent();
    EXPECT_FALSE(stored().activation.lockedUntil);
}

} // namespace
