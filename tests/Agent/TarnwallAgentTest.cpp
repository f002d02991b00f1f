/*
 * Drives a TarnwallAgent through start and timer ticks, using a temporary home, a simulated
 * desktop and a manual clock, and checks what it prints, saves and keeps in memory. makeAgent
 * wires a FlakyStore over the home's configuration file, so a test can make loads or saves fail,
 * and it collects every written line in m_lines. A test writes the stored snapshot through a
 * separate ConfigurationStore before calling start, then moves the clock and calls timerTick to
 * drive expiries and reloads. A second group checks ConfigurationSummary on its own: how it sorts
 * names, formats times, reports the rules in force and cuts down long rule lists.
 */
#include "TarnwallAgent/TarnwallAgent.h"
#include "ManualClock.h"
#include "SimulatedDesktop.h"
#include "TarnwallAgent/ConfigurationSummary.h"
#include "TemporaryHome.h"
#include "TestInstants.h"

#include "LogCapture.h"
#include "TarnwallAgent/AgentLogging.h"

#include <QFile>

#include <functional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Every agent and summary here gets this UTC calendar, so schedule minutes line up with the UTC
// instants the tests build and no local offset shifts them.
const Calendar kUtc(QTimeZone::utc());

// The real file store, whose saves can be made to fail.
class FlakyStore : public ConfigurationStore
{
public:
    using ConfigurationStore::ConfigurationStore;
    // When set, saveEdited still counts the call but returns a failure without touching the file.
    bool failSaves = false;
    // When set, every reload attempt fails before the file is read.
    bool failLoads = false;
    // Counts every saveEdited call, failed ones included, so a test can tell whether the agent
    // attempted a save.
    int saves = 0;

    Result<std::optional<BlockConfigurationSnapshot>> loadSnapshotIfChanged() override
    {
        if (failLoads)
            return Result<std::optional<BlockConfigurationSnapshot>>::failure(QStringLiteral("disk on fire"));
        return ConfigurationStore::loadSnapshotIfChanged();
    }
    Result<Saved> saveEdited(const BlockConfigurationSnapshot& snapshot,
                             const QList<ConfigurationEdit>& edits) override
    {
        // Counted before the failure check, so a refused save still shows up as an attempt.
        ++saves;
        if (failSaves)
            return Result<Saved>::failure(QStringLiteral("read-only disk"));
        return ConfigurationStore::saveEdited(snapshot, edits);
    }
};

// Each test gets a fresh home, desktop and clock, and an agent that is built but not started.
class TarnwallAgentTest : public ::testing::Test
{
protected:
    TarnwallAgentTest() { m_agent = makeAgent(); }

    // A new agent process over the same home.
    std::unique_ptr<TarnwallAgent> makeAgent()
    {
        // The agent owns the store. m_store always points at the store of the most recently built
        // agent, and it dangles once that agent is replaced.
        auto store = std::make_unique<FlakyStore>(m_home.configurationFile());
        m_store = store.get();
        TarnwallAgent::Dependencies dependencies;
        dependencies.store = std::move(store);
        dependencies.engine.activityLogStore =
            std::make_unique<ActivityLogStore>(200, m_home.activityLogFile());
        // A later agent built over the same home finds this copy. This is how the unreadable-file
        // tests get the locked snapshot back after the configuration file is broken.
        dependencies.lastGood = std::make_unique<LastGoodConfiguration>(
            m_home.stateHome() + QStringLiteral("/tarnwall/last-good-configuration.json"));
        dependencies.engine.platform = m_desktop.blockerPlatform();
        dependencies.engine.clock = m_clock;
        dependencies.calendar = [] {
            return kUtc;
        };
        // Lines the agent would write to standard output land here instead, each still ending in
        // its newline.
        dependencies.writeLine = [this](const QByteArray& line) {
            m_lines.append(QString::fromUtf8(line));
        };
        return std::make_unique<TarnwallAgent>(std::move(dependencies));
    }

    void storeSnapshot(const BlockConfigurationSnapshot& snapshot)
    {
        // Written through a separate store, so the agent under test sees it as an outside change
        // on its next reload.
        ASSERT_TRUE(ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot));
    }
    BlockConfigurationSnapshot storedSnapshot()
    {
        // Reads the file itself and ignores the agent's in-memory snapshot. value() assumes the
        // file is readable.
        return ConfigurationStore(m_home.configurationFile()).loadSnapshot().value();
    }

    TemporaryHome m_home;
    SimulatedDesktop m_desktop;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(utc("2026-03-02T08:00:00Z"));
    FlakyStore* m_store = nullptr;
    QStringList m_lines;
    std::unique_ptr<TarnwallAgent> m_agent;
};

TEST_F(TarnwallAgentTest, StartsAndReportsOnStandardOutput)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.activation.isEnabled = true;
    storeSnapshot(snapshot);

    // start prints three lines: a build banner, a summary of the loaded snapshot with the sample's
    // three sites sorted by name, and the accessibility trust state. It prompts for trust only
    // when trust is missing.
    m_agent->start();
    EXPECT_EQ(m_lines,
              (QStringList{
                  QStringLiteral("[TarnwallAgent][diag] TarnwallAgent diag build started\n"),
                  QStringLiteral("[TarnwallAgent][diag] config summary: enabled=true, active=true, "
                                 "paused=false, lockedUntil=无, pausedUntil=无, pendingUnlockUntil=无, "
                                 "rules=3: reddit.com, x.com, youtube.com\n"),
                  QStringLiteral("[TarnwallAgent][diag] TarnwallAgent started trusted=true\n"),
              }));
    EXPECT_EQ(m_desktop.accessibility().trustPromptCount(), 0);
    EXPECT_TRUE(m_agent->blocker().isMonitoring());
    EXPECT_TRUE(m_agent->isTimerRunning());

    // An unchanged configuration prints nothing more.
    m_clock->advanceSeconds(1);
    // A tick only reloads when the file changed. Nothing was saved here, so the line count stays
    // at three.
    m_agent->timerTick();
    EXPECT_EQ(m_lines.size(), 3);
}

TEST_F(TarnwallAgentTest, WithoutPermissionAsksOnceAndStartsAnyway)
{
    m_desktop.accessibility().setTrusted(false);
    // With trust missing, start prompts once, prints trusted=false and still begins monitoring.
    m_agent->start();
    EXPECT_EQ(m_desktop.accessibility().trustPromptCount(), 1);
    EXPECT_EQ(m_lines.last(), QStringLiteral("[TarnwallAgent][diag] TarnwallAgent started trusted=false\n"));
    EXPECT_TRUE(m_agent->blocker().isMonitoring());
    // A later permission-missing event from the blocker does not raise a second prompt.
    m_agent->handle(AccessibilityBlockerEvent::permissionMissing());
    EXPECT_EQ(m_desktop.accessibility().trustPromptCount(), 1);
}

TEST_F(TarnwallAgentTest, ReconcilesOneTransitionPerPass)
{
    const QDateTime now = m_clock->now();
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    // The field order is enabled, pausedUntil, lockedUntil, pendingUnlockUntil, updatedAt. The
    // pause ended a second ago, the lock ends exactly now and the pending unlock ended two seconds
    // ago, so all three are due at start.
    snapshot.activation = {true, now.addSecs(-1), now, now.addSecs(-2), now.addSecs(-60)};
    storeSnapshot(snapshot);
    m_agent->start();

    // Pending unlock first: it clears the lock and the pause in the same save.
    ActivationState expected{false, {}, {}, {}, now};
    // One save at start carries the whole result, and updatedAt moves from a minute ago to the
    // clock's time.
    EXPECT_EQ(m_store->saves, 1);
    EXPECT_EQ(m_agent->snapshot().activation, expected);
    EXPECT_EQ(storedSnapshot().activation, expected);

    // Nothing left to expire: nothing saved, updatedAt untouched.
    m_clock->advanceSeconds(1);
    m_agent->timerTick();
    EXPECT_EQ(m_store->saves, 1);
    EXPECT_EQ(storedSnapshot().activation.updatedAt, now);
}

TEST_F(TarnwallAgentTest, PauseEndingDuringALockLeavesTheLock)
{
    const QDateTime now = m_clock->now();
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    // The pause ends now, the lock runs for another hour and a pending unlock is ten minutes out.
    // Only the pause is due, so only pausedUntil is cleared and updatedAt moves to now.
    snapshot.activation = {true, now, now.addSecs(3600), now.addSecs(600), now.addSecs(-60)};
    storeSnapshot(snapshot);
    m_agent->start();
    EXPECT_EQ(storedSnapshot().activation,
              (ActivationState{true, {}, now.addSecs(3600), now.addSecs(600), now}));
}

TEST_F(TarnwallAgentTest, FailedSaveKeepsTheExpiryAndRetriesNextSecond)
{
    const QDateTime lockEnd = m_clock->now().addSecs(1);
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    // Only a lock, ending one second after start, so start has nothing to save.
    snapshot.activation = {true, {}, lockEnd, {}, m_clock->now()};
    storeSnapshot(snapshot);
    m_agent->start();
    EXPECT_EQ(m_store->saves, 0);

    m_store->failSaves = true;
    // At the lock's end the save is attempted and refused. The lock stays in memory, so the next
    // tick tries the expiry again.
    m_clock->set(lockEnd);
    m_agent->timerTick();
    EXPECT_EQ(m_store->saves, 1);
    EXPECT_EQ(m_agent->snapshot().activation.lockedUntil, lockEnd);

    m_store->failSaves = false;
    m_clock->advanceSeconds(1);
    m_agent->timerTick();
    EXPECT_EQ(m_store->saves, 2);
    // Once the save succeeds, the ended lock also leaves blocking turned off.
    EXPECT_FALSE(m_agent->snapshot().activation.lockedUntil);
    EXPECT_FALSE(m_agent->snapshot().activation.isEnabled);

    // The next reload sees the saved change and prints the new summary.
    m_clock->advanceSeconds(1);
    m_agent->timerTick();
    EXPECT_TRUE(m_lines.last().contains(QStringLiteral("enabled=false, active=false")));
}

TEST_F(TarnwallAgentTest, FailedLoadKeepsThePreviousSnapshot)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.activation.isEnabled = true;
    storeSnapshot(snapshot);
    m_agent->start();
    const qsizetype lines = m_lines.size();

    // With loads failing, the tick keeps the snapshot from start and prints no new summary.
    m_store->failLoads = true;
    m_clock->advanceSeconds(1);
    m_agent->timerTick();
    EXPECT_EQ(m_agent->snapshot(), snapshot);
    EXPECT_EQ(m_lines.size(), lines);
}

TEST(ConfigurationSummaryTest, DescribesTheConfigurationInForce)
{
    // The instant carries 750 milliseconds so the test can show that printed times drop the
    // milliseconds.
    const QDateTime now = utc("2026-03-02T08:00:00.750Z");
    ConfigurationSummary summary;
    BlockConfigurationSnapshot snapshot;
    // Names are listed in case-sensitive order, upper case first, so B.com comes before a.com.
    // a.com's false flag does not drop it from the count or the list.
    snapshot.sites = {{QUuid::createUuid(), QStringLiteral("b.com"), true, now},
                      {QUuid::createUuid(), QStringLiteral("a.com"), false, now},
                      {QUuid::createUuid(), QStringLiteral("B.com"), true, now}};

    snapshot.activation = {true, {}, {}, {}, now};
    EXPECT_EQ(summary.build(snapshot, now, kUtc),
              QStringLiteral("enabled=true, active=true, paused=false, lockedUntil=无, pausedUntil=无, "
                             "pendingUnlockUntil=无, rules=3: B.com, a.com, b.com"));

    // Disabled, with a pause and a lock set: active is true, but while paused rules=0 and nothing
    // follows the colon. Times are cut to whole seconds, so 10:00:00.999 prints as 10:00:00Z and
    // 08:00:00.000 as 08:00:00Z.
    snapshot.activation = {false, now.addSecs(900), utc("2026-03-02T10:00:00.999Z"), now.addMSecs(-750), now};
    EXPECT_EQ(summary.build(snapshot, now, kUtc),
              QStringLiteral(
                  "enabled=false, active=true, paused=true, lockedUntil=2026-03-02T10:00:00Z, "
                  "pausedUntil=2026-03-02T08:15:00Z, pendingUnlockUntil=2026-03-02T08:00:00Z, rules=0: "));

    // Disabled but with a schedule for minutes 480 to 540 on every weekday. At 08:00 UTC, minute
    // 480, it is active with all three rules. At 09:00, minute 540, it is not, so the end minute
    // is excluded.
    snapshot.activation = {false, {}, {}, {}, now};
    snapshot.schedules = {
        {QUuid::createUuid(), QUuid(), QStringLiteral("s"), 480, 540, WeekdaySet::all(), true}};
    EXPECT_EQ(summary.build(snapshot, now, kUtc),
              QStringLiteral("enabled=false, active=true, paused=false, lockedUntil=无, pausedUntil=无, "
                             "pendingUnlockUntil=无, rules=3: B.com, a.com, b.com"));
    EXPECT_TRUE(summary.build(snapshot, utc("2026-03-02T09:00:00Z"), kUtc)
                    .endsWith(QStringLiteral("active=false, paused=false, lockedUntil=无, pausedUntil=无, "
                                             "pendingUnlockUntil=无, rules=0: ")));

    // An edited list is a new list: its names are sorted again.
    snapshot.sites[1].domain = QStringLiteral("c.com");
    EXPECT_TRUE(summary.build(snapshot, now, kUtc).endsWith(QStringLiteral("rules=3: B.com, b.com, c.com")));
}

TEST(ConfigurationSummaryTest, LongRuleListsShowTheFirstFiftyAndACount)
{
    const QDateTime now = utc("2026-03-02T08:00:00Z");
    BlockConfigurationSnapshot snapshot;
    snapshot.activation = {true, {}, {}, {}, now};
    // Sites are added in descending order, so the output must reorder them. Names are padded to
    // six digits, so text order equals numeric order.
    const auto withSites = [&](int count) {
        snapshot.sites.clear();
        for (int i = count - 1; i >= 0; --i)
            snapshot.sites.append({QUuid::createUuid(),
                                   QStringLiteral("s%1.example").arg(i, 6, 10, QLatin1Char('0')), true, now});
        return ConfigurationSummary().build(snapshot, now, kUtc);
    };

    // Fifty rules: every name, as always.
    const QString fifty = withSites(50);
    EXPECT_TRUE(fifty.contains(QStringLiteral("rules=50: s000000.example, s000001.example")));
    EXPECT_TRUE(fifty.endsWith(QStringLiteral("s000048.example, s000049.example")));
    EXPECT_EQ(fifty.count(QStringLiteral(".example")), 50);

    // With 100000 rules only the first fifty names appear, followed by a count of the rest: 100000
    // - 50 = 99950. The whole line stays under 4096 UTF-8 bytes.
    const QString large = withSites(100'000);
    EXPECT_LT(large.toUtf8().size(), 4096);
    EXPECT_TRUE(large.contains(QStringLiteral("rules=100000: s000000.example, s000001.example")));
    EXPECT_TRUE(large.endsWith(QStringLiteral("s000049.example, … 99950 more")));
}

TEST_F(TarnwallAgentTest, PicksUpEveryChangeOfTheStoredFile)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.activation.isEnabled = true;
    storeSnapshot(snapshot);
    m_agent->start();

    // Same size, different content, saved within the same second.
    snapshot.sites[0].domain = QStringLiteral("yautube.com");
    storeSnapshot(snapshot);
    m_agent->timerTick();
    EXPECT_EQ(m_agent->snapshot(), snapshot);
    EXPECT_TRUE(m_lines.last().endsWith(QStringLiteral("rules=3: reddit.com, x.com, yautube.com\n")));

    // A broken file is reported once and the last good snapshot stays in force.
    QFile file(m_home.configurationFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{");
    file.close();
    // Capture starts after the file is broken. Three ticks over the same broken version must log
    // the load failure only once.
    LogCapture log(lcAgent());
    m_agent->timerTick();
    m_agent->timerTick();
    m_agent->timerTick();
    EXPECT_EQ(m_agent->snapshot(), snapshot);
    EXPECT_EQ(log.texts().filter(QStringLiteral("加载配置失败")).size(), 1)
        << log.texts().join(u'\n').toStdString();
}

TEST_F(TarnwallAgentTest, AnUnreadableFileAtStartKeepsTheLastGoodLockInForce)
{
    const QDateTime lockEnd = m_clock->now().addSecs(3600);
    BlockConfigurationSnapshot locked = BlockConfigurationSnapshot::sample();
    locked.activation = {true, {}, lockEnd, {}, m_clock->now()};
    // The encoded path is needed by chmod and stat, which take a C string.
    const QByteArray path = QFile::encodeName(m_home.configurationFile());

    struct Breakage
    {
        const char* description;
        std::function<void()> apply;
    };
    // Three ways to make the file unreadable: trailing bytes after valid JSON, a version the store
    // does not accept, and mode 0 so opening fails.
    const Breakage breakages[] = {
        {"garbage appended",
         [&] {
             QFile file(m_home.configurationFile());
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(" garbage");
         }},
        {"a format from the future",
         [&] {
             QFile file(m_home.configurationFile());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("{\"version\": 2}");
         }},
        {"no permission to read",
         [&] {
             ::chmod(path.constData(), 0);
         }},
    };
    for (const Breakage& breakage : breakages) {
        SCOPED_TRACE(breakage.description);
        if (::geteuid() == 0 && std::string_view(breakage.description) == "no permission to read")
            continue; // root reads it anyway
        ::chmod(path.constData(), 0600);
        storeSnapshot(locked);
        // A first agent reads the good file, so a last-good copy of the locked snapshot exists
        // before the file breaks.
        m_agent = makeAgent();
        m_agent->start();

        breakage.apply();
        // Inode, size and modification nanoseconds are taken after the breakage, so the checks
        // below can show that nothing rewrites the file.
        struct stat before
        {};
        ASSERT_EQ(::stat(path.constData(), &before), 0);
        // A new agent over the broken file must fall back to the last good copy, keep the
        // hour-long lock and block all three sites.
        m_agent = makeAgent();
        LogCapture log(lcAgent());
        m_agent->start();

        EXPECT_TRUE(m_agent->isStoredFileUnreadable());
        EXPECT_EQ(m_agent->snapshot(), locked);
        EXPECT_EQ(m_agent->snapshot().effectiveBlockedSites(m_clock->now(), kUtc).size(), 3);
        EXPECT_TRUE(log.texts().join(u'\n').contains(QStringLiteral("上次成功读取的配置")));

        // The lock ends in memory; the file is never written.
        m_clock->set(lockEnd);
        // Two ticks: the first ends the lock in memory, and the second must neither write the file
        // nor log the load failure again.
        m_agent->timerTick();
        m_agent->timerTick();
        EXPECT_FALSE(m_agent->snapshot().activation.lockedUntil);
        struct stat after
        {};
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(log.texts().filter(QStringLiteral("加载配置失败")).size(), 1);
        // Sets the clock back to the start, so the next row's lock again ends an hour later.
        m_clock->set(lockEnd.addSecs(-3600));
    }
    ::chmod(path.constData(), 0600);
}

TEST_F(TarnwallAgentTest, AFailedLoadBuildsNoSummary)
{
    BlockConfigurationSnapshot enabled = BlockConfigurationSnapshot::sample();
    enabled.activation.isEnabled = true;
    // Counts only summary lines and ignores the banner and trust lines.
    const auto summaries = [this] {
        return m_lines.filter(QStringLiteral("config summary"));
    };

    struct Case
    {
        const char* description;
        // Whether an earlier agent read the file and so kept a last good copy.
        bool hasLastGood;
    };
    // In one row the file breaks before any agent has read it. In the other, an earlier agent has
    // kept a last good copy. Either way the broken file must produce no summary.
    for (const Case& row : {Case{"with none", false}, Case{"with a last good copy", true}}) {
        SCOPED_TRACE(row.description);
        storeSnapshot(enabled);
        if (row.hasLastGood) {
            m_agent = makeAgent();
            m_agent->start();
        }
        QFile file(m_home.configurationFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(" garbage");
        file.close();

        // Lines from the earlier agent are dropped, so only the new agent's output is checked.
        m_lines.clear();
        m_agent = makeAgent();
        m_agent->start();
        // Polling the same unreadable version again answers "unchanged": still not a load.
        m_clock->advanceSeconds(1);
        m_agent->timerTick();
        EXPECT_TRUE(m_agent->isStoredFileUnreadable());
        EXPECT_EQ(summaries(), QStringList()) << m_lines.join(QString()).toStdString();

        // The first version read again is summarised.
        storeSnapshot(enabled);
        m_clock->advanceSeconds(1);
        m_agent->timerTick();
        // Exactly one summary, for the version read after the file was rewritten.
        EXPECT_EQ(summaries().size(), 1);
    }
}

} // namespace
