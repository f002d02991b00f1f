/*
 * Exercises the model's editing operations on sites and schedules. Each test starts from a
 * configuration written to the fixture's file and loaded through loadedWith, so any saves counted
 * afterwards come only from the edit under test. Results are checked three ways: the in-memory
 * snapshot, saveAttempts for edits that are refused or ignored, and storedSnapshot for what
 * reached the file. Two parameterized tables cover which lock states refuse a deletion and how
 * schedule minutes are clamped and kept apart. The last test checks that the sorted views the
 * model exposes differ from the stored order.
 */
#include "ModelFixture.h"

#include <functional>

namespace {
// Keeps the list's order, so comparing results also checks ordering.
QStringList domains(const QList<BlockedSite>& sites)
{
    QStringList result;
    for (const BlockedSite& site : sites)
        result.append(site.domain);
    return result;
}

// Clock start is 10:00 local time; this window is in force then.
ScheduleWindow officeHours()
{
    // 540 and 1080 are minutes of the day, 09:00 to 18:00, on every weekday, and the window is
    // switched on; both ids are fresh.
    return ScheduleWindow{
        QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("白天"), 540, 1080, WeekdaySet::all(), true};
}
} // namespace

// Sites

TEST_F(ModelTest, AddSiteIgnoresDuplicatesAndUnusableInput)
{
    loadedWith(enabledSnapshot()); // youtube.com, reddit.com, x.com

    // Each input either normalizes to a domain already present or yields no domain at all. In the
    // URL case, the scheme, www prefix, case and path fall away to youtube.com. No input may
    // change the list or start a save.
    for (const char* input : {"https://www.YouTube.com/watch?v=1", "reddit.com", "   ", "http://", ""}) {
        // Labels each loop pass with its input, so a failure names the one that slipped through.
        SCOPED_TRACE(input);
        model->addSite(QString::fromUtf8(input), true);
        EXPECT_EQ(model->snapshot().sites.size(), 3);
        EXPECT_EQ(saveAttempts(), 0);
    }

    // Moving the clock lets createdAt and updatedAt be told apart from the load instant.
    clock->advanceSeconds(7);
    // Mixed case and the path are stripped to news.example.com, and the false argument comes back
    // as includesSubdomains.
    model->addSite(QStringLiteral("News.Example.com/today"), false);
    ASSERT_EQ(model->snapshot().sites.size(), 4);
    const BlockedSite& added = model->snapshot().sites.last();
    EXPECT_EQ(added.domain, QStringLiteral("news.example.com"));
    EXPECT_FALSE(added.includesSubdomains);
    EXPECT_EQ(added.createdAt, at(7));
    EXPECT_FALSE(added.id.isNull());
    // Adding a site also stamps the activation's updatedAt with the edit time.
    EXPECT_EQ(model->snapshot().activation.updatedAt, at(7));
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

TEST_F(ModelTest, AddSiteDuringADurationLockIsSaved)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    snapshot.activation.lockedUntil = at(3600);
    loadedWith(snapshot);

    // Unlike deletion, adding a site is not refused while a duration lock runs.
    model->addSite(QStringLiteral("example.org"), true);

    EXPECT_TRUE(domains(storedSnapshot().sites).contains(QStringLiteral("example.org")));
}

// One row of the deletion table. setUp alters the snapshot before loading and receives the clock's
// start instant. isRefused is both the expected isDurationLockActive and whether deleteSites must
// leave everything untouched.
struct DeleteCase
{
    const char* name;
    std::function<void(BlockConfigurationSnapshot&, const QDateTime&)> setUp;
    bool isRefused;
};

// Lets gtest print the row by its name instead of as raw bytes.
void PrintTo(const DeleteCase& row, std::ostream* out)
{
    *out << row.name;
}

class DeleteSitesTest : public ModelTest, public ::testing::WithParamInterface<DeleteCase>
{};

TEST_P(DeleteSitesTest, IsRefusedOnlyUnderALock)
{
    const DeleteCase& row = GetParam();
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    // A preset referencing youtube.com and reddit.com lets the allowed branch check that deleting
    // reddit.com leaves preset membership alone.
    snapshot.presets = {Preset{QUuid::createUuid(),
                               QStringLiteral("专注"),
                               QStringLiteral("#000000"),
                               {snapshot.sites[0].id, snapshot.sites[1].id}}};
    row.setUp(snapshot, start);
    loadedWith(snapshot);
    const BlockConfigurationSnapshot before = model->snapshot();
    // Index 1 is reddit.com in the sample's stored order.
    const QUuid reddit = before.sites[1].id;

    // Refusal follows isDurationLockActive, which also reports an enabled schedule window in
    // force.
    EXPECT_EQ(model->isDurationLockActive(), row.isRefused);
    // The second id matches no site and must be ignored rather than fail the whole deletion.
    model->deleteSites({reddit, QUuid::createUuid()});

    if (row.isRefused) {
        // A refused deletion leaves the snapshot identical and starts no save.
        EXPECT_EQ(model->snapshot(), before);
        EXPECT_EQ(saveAttempts(), 0);
    } else {
        EXPECT_EQ(domains(model->snapshot().sites),
                  (QStringList{QStringLiteral("youtube.com"), QStringLiteral("x.com")}));
        // A preset keeps the id of a deleted site.
        EXPECT_EQ(model->snapshot().presets, before.presets);
        EXPECT_EQ(storedSnapshot(), model->snapshot());
    }
}

// A lockedUntil 60 s ahead refuses the deletion; one 60 s past does not, even before the model
// clears it. A schedule window covering 10:00 refuses even with blocking switched off, while the
// same window switched off does not.
INSTANTIATE_TEST_SUITE_P(
    Locks, DeleteSitesTest,
    ::testing::Values(DeleteCase{"no lock", [](auto&, const auto&) {}, false},
                      DeleteCase{"duration lock",
                                 [](auto& s, const auto& t) { s.activation.lockedUntil = t.addSecs(60); },
                                 true},
                      DeleteCase{"lock ended but not yet cleared",
                                 [](auto& s, const auto& t) { s.activation.lockedUntil = t.addSecs(-60); },
                                 false},
                      DeleteCase{"schedule window in force",
                                 [](auto& s, const auto&) {
                                     s.activation.isEnabled = false;
                                     s.schedules = {officeHours()};
                                 },
                                 true},
                      DeleteCase{"schedule switched off",
                                 [](auto& s, const auto&) {
                                     s.schedules = {officeHours()};
                                     s.schedules[0].isEnabled = false;
                                 },
                                 false}),
    [](const auto& info) { return caseName(info.param.name); });

// Schedules and their preset

TEST_F(ModelTest, FirstDailyScheduleCreatesThePresetOnce)
{
    loadedWith(enabledSnapshot());
    // Captured before the first schedule, so the preset's site list can be compared with the sites
    // at that moment.
    const QList<BlockedSite> sitesAtFirstSchedule = model->snapshot().sites;

    model->addDailySchedule();
    // A site added between the two calls shows whether the second schedule refreshes the preset;
    // it must not.
    model->addSite(QStringLiteral("example.org"), true);
    model->addDailySchedule();

    const BlockConfigurationSnapshot& snapshot = model->snapshot();
    ASSERT_EQ(snapshot.presets.size(), 1);
    const Preset& preset = snapshot.presets[0];
    EXPECT_EQ(preset.name, QStringLiteral("计划锁定"));
    EXPECT_EQ(preset.colorHex, QStringLiteral("#5AA8AB"));
    QList<QUuid> firstIds;
    for (const BlockedSite& site : sitesAtFirstSchedule)
        firstIds.append(site.id);
    EXPECT_EQ(preset.siteIDs, firstIds); // not renewed by the second schedule

    // Both windows get the fixed defaults (540 to 1080 minutes, every weekday, enabled) and link
    // to the single preset.
    ASSERT_EQ(snapshot.schedules.size(), 2);
    for (const ScheduleWindow& window : snapshot.schedules) {
        EXPECT_EQ(window.presetID, preset.id);
        EXPECT_EQ(window.title, QStringLiteral("每日锁定"));
        EXPECT_EQ(window.startMinuteOfDay, 540);
        EXPECT_EQ(window.endMinuteOfDay, 1080);
        EXPECT_EQ(window.weekdays, WeekdaySet::all());
        EXPECT_TRUE(window.isEnabled);
    }
    // Each window still gets its own id.
    EXPECT_NE(snapshot.schedules[0].id, snapshot.schedules[1].id);
    EXPECT_EQ(storedSnapshot(), snapshot);
}

TEST_F(ModelTest, DailyScheduleReusesAStoredPresetOfThatName)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    const Preset other{QUuid::createUuid(), QStringLiteral("其他"), QStringLiteral("#111111"), {}};
    const Preset stored{QUuid::createUuid(), QStringLiteral("计划锁定"), QStringLiteral("#222222"), {}};
    snapshot.presets = {other, stored};
    loadedWith(snapshot);

    // A stored preset that already carries the schedule preset's name is reused as is. It keeps
    // its own color and empty site list, and no preset is added.
    model->addDailySchedule();

    EXPECT_EQ(model->snapshot().presets, snapshot.presets);
    EXPECT_EQ(model->snapshot().schedules.at(0).presetID, stored.id);
}

// Minutes passed to updateSchedule, and the minutes expected back after clamping.
struct ScheduleTimesCase
{
    int start;
    int end;
    int storedStart;
    int storedEnd;
};

void PrintTo(const ScheduleTimesCase& row, std::ostream* out)
{
    *out << row.start << '-' << row.end;
}

class UpdateScheduleTimesTest : public ModelTest, public ::testing::WithParamInterface<ScheduleTimesCase>
{};

TEST_P(UpdateScheduleTimesTest, ClampsAndNeverStoresEqualEnds)
{
    const ScheduleTimesCase& row = GetParam();
    loadedWith(enabledSnapshot());
    model->addDailySchedule();
    // The 30 s advance separates the edit's updatedAt from the one stamped by addDailySchedule.
    clock->advanceSeconds(30);

    ScheduleWindow edited = model->snapshot().schedules.at(0);
    edited.startMinuteOfDay = row.start;
    edited.endMinuteOfDay = row.end;
    edited.title = QStringLiteral("晚间");
    edited.isEnabled = false;
    edited.weekdays = {Weekday::Saturday, Weekday::Sunday};
    model->updateSchedule(edited);

    // Only the minutes may differ from the edit; title, weekdays and the switched-off flag are
    // stored as given.
    ScheduleWindow expected = edited;
    expected.startMinuteOfDay = row.storedStart;
    expected.endMinuteOfDay = row.storedEnd;
    EXPECT_EQ(model->snapshot().schedules, QList<ScheduleWindow>{expected});
    EXPECT_EQ(model->snapshot().activation.updatedAt, at(30));
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

// Minutes are clamped to 0..1439. When the two ends are equal, the end moves 60 minutes later,
// modulo 1440. So 600,600 gives 600,660; 1400,1400 gives 1460 mod 1440 = 20; 1380 gives 1440 mod
// 1440 = 0. Next, -5,2000 clamps to 0,1439. Then 2000,1500 both clamp to 1439, and 1439+60 = 1499
// mod 1440 = 59. 1320 to 360 runs past midnight and is kept.
INSTANTIATE_TEST_SUITE_P(
    Minutes, UpdateScheduleTimesTest,
    ::testing::Values(ScheduleTimesCase{600, 600, 600, 660}, ScheduleTimesCase{1400, 1400, 1400, 20},
                      ScheduleTimesCase{1379, 1379, 1379, 1439}, ScheduleTimesCase{1380, 1380, 1380, 0},
                      ScheduleTimesCase{-5, 2000, 0, 1439}, ScheduleTimesCase{2000, 1500, 1439, 59},
                      ScheduleTimesCase{1320, 360, 1320, 360}),
    [](const auto& info) {
        // Produces names such as From_600_to_600; caseName turns spaces and the minus sign into
        // underscores.
        return caseName(
            ("From " + std::to_string(info.param.start) + " to " + std::to_string(info.param.end)).c_str());
    });

TEST_F(ModelTest, UpdateScheduleWithAnUnknownIdSavesNothing)
{
    loadedWith(enabledSnapshot());
    model->addDailySchedule();
    // Waits out addDailySchedule's save and resets the counter, so only the update below is
    // counted.
    model->waitForSave();
    store->saveAttempts = 0;
    const BlockConfigurationSnapshot before = model->snapshot();

    ScheduleWindow stranger = before.schedules.at(0);
    // A fresh id matches no stored window, so the changed start minute must be dropped with no
    // save.
    stranger.id = QUuid::createUuid();
    stranger.startMinuteOfDay = 0;
    model->updateSchedule(stranger);

    EXPECT_EQ(model->snapshot(), before);
    EXPECT_EQ(saveAttempts(), 0);
}

TEST_F(ModelTest, SchedulesCanBeSwitchedOffAndDeletedDuringTheirOwnLock)
{
    // The sample has blocking switched off, so any lock here comes from the schedule alone.
    loadedWith(BlockConfigurationSnapshot::sample());
    model->addDailySchedule(); // 09:00 to 18:00, in force at 10:00
    ASSERT_TRUE(model->isDurationLockActive());

    ScheduleWindow off = model->snapshot().schedules.at(0);
    off.isEnabled = false;
    // Switching off the window that causes the lock is allowed, and it ends both the lock and
    // blocking at once.
    model->updateSchedule(off);
    EXPECT_FALSE(model->isDurationLockActive());
    EXPECT_FALSE(model->isBlockingActive());

    off.isEnabled = true;
    model->updateSchedule(off);
    ASSERT_TRUE(model->isDurationLockActive());
    // Deletion is likewise allowed while this schedule is the one locking.
    model->deleteSchedule(off.id);
    EXPECT_TRUE(model->snapshot().schedules.isEmpty());
    EXPECT_FALSE(model->isDurationLockActive());
    // The preset outlives its last schedule.
    EXPECT_EQ(model->snapshot().presets.size(), 1);
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

// Sorted lists

TEST_F(ModelTest, ListsAreSortedByCodePointAndStable)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    // Starting with no sites makes the list exactly the three added here, stored in the order
    // added.
    snapshot.sites.clear();
    loadedWith(snapshot);
    for (const char* domain : {"zeta.com", "alpha.com", "mid.com"})
        model->addSite(QString::fromUtf8(domain), true);
    EXPECT_EQ(domains(model->sites()), (QStringList{QStringLiteral("alpha.com"), QStringLiteral("mid.com"),
                                                    QStringLiteral("zeta.com")}));
    // effectiveBlockedSites uses the same sorted order while blocking is on.
    EXPECT_EQ(domains(model->effectiveBlockedSites()), domains(model->sites()));
    // Stored order is untouched.
    EXPECT_EQ(model->snapshot().sites.first().domain, QStringLiteral("zeta.com"));

    // U+1F600 comes after U+FF01 by code point, though its UTF-16 units sort first; "Z" before "a"
    // without locale collation; the two "每日锁定" keep the order in which they were added.
    model->addDailySchedule();
    // Two schedules keep the default title, which gives the tie that checks stability.
    model->addDailySchedule();
    const QString titles[] = {QStringLiteral("\U0001F600"), QStringLiteral("\uFF01"), QStringLiteral("a"),
                              QStringLiteral("Z")};
    for (const QString& title : titles) {
        // Each further schedule is created with the default title and then renamed through
        // updateSchedule.
        model->addDailySchedule();
        ScheduleWindow window = model->snapshot().schedules.last();
        window.title = title;
        model->updateSchedule(window);
    }
    const QList<ScheduleWindow> stored = model->snapshot().schedules;
    QStringList sortedTitles;
    for (const ScheduleWindow& window : model->schedules())
        sortedTitles.append(window.title);
    EXPECT_EQ(sortedTitles, (QStringList{QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("每日锁定"),
                                         QStringLiteral("每日锁定"), QStringLiteral("\uFF01"),
                                         QStringLiteral("\U0001F600")}));
    // The tied titles come out in stored order: the first-added window at index 2, the second at
    // index 3.
    EXPECT_EQ(model->schedules().at(2).id, stored.at(0).id);
    EXPECT_EQ(model->schedules().at(3).id, stored.at(1).id);
}
