/*
 * Tests BlockConfigurationSnapshot's queries. activeSchedule finds the first enabled schedule
 * window that covers an instant in a calendar's local time. isBlockingActive and
 * effectiveBlockedSites combine the on switch, the lock, the pause and the schedules. Each case
 * builds a fresh snapshot, sets only the fields it tests and compares the query's answer with the
 * expected flag.
 */
#include "Shared/BlockConfigurationSnapshot.h"
#include "TestInstants.h"

#include <gtest/gtest.h>

namespace {

// Builds a window that is enabled unless told otherwise, with a fresh id and a null second id;
// start and end are minutes after local midnight.
ScheduleWindow window(const char* title, int start, int end, WeekdaySet days, bool enabled = true)
{
    return ScheduleWindow{QUuid::createUuid(), QUuid(), QString::fromUtf8(title), start, end, days, enabled};
}

const Calendar kShanghai(QTimeZone("Asia/Shanghai"));
const Calendar kBerlin(QTimeZone("Europe/Berlin"));

struct ScheduleCase
{
    const char* name;
    ScheduleWindow window;
    // Held by reference, so every case must point at a calendar that outlives the table, such as
    // the two at file scope.
    const Calendar& calendar;
    const char* instant;
    bool active;
};

// 2026-03-02 is a Monday. Shanghai is UTC+8 all year; Berlin moves to summer time on
// 2026-03-29 (02:00 -> 03:00) and back on 2026-10-25 (03:00 -> 02:00).
TEST(SnapshotQueriesTest, ScheduleSpansFollowLocalTime)
{
    const WeekdaySet monday{Weekday::Monday};
    const WeekdaySet sunday{Weekday::Sunday};
    // Minutes 540 to 1080 are 09:00 to 18:00 in Shanghai at UTC+8, which is 01:00Z to 10:00Z. An
    // end earlier than the start, as in 1320 to 420, runs overnight into the next day. Equal ends
    // span a full 24 hours from the start.
    const ScheduleCase cases[] = {
        {"inside a day span", window("w", 540, 1080, monday), kShanghai, "2026-03-02T01:00:00Z", true},
        {"start is inclusive", window("w", 540, 1080, monday), kShanghai, "2026-03-02T01:00:00Z", true},
        {"just before start", window("w", 540, 1080, monday), kShanghai, "2026-03-02T00:59:59.999Z", false},
        {"end is exclusive", window("w", 540, 1080, monday), kShanghai, "2026-03-02T10:00:00Z", false},
        {"just before end", window("w", 540, 1080, monday), kShanghai, "2026-03-02T09:59:59.999Z", true},
        {"other weekday", window("w", 540, 1080, monday), kShanghai, "2026-03-03T01:00:00Z", false},
        {"overnight, evening of its day", window("w", 1320, 420, monday), kShanghai, "2026-03-02T15:00:00Z",
         true},
        {"overnight, morning after its day", window("w", 1320, 420, monday), kShanghai,
         "2026-03-02T22:30:00Z", true},
        {"overnight, morning of its own day", window("w", 1320, 420, monday), kShanghai,
         "2026-03-01T22:30:00Z", false},
        {"overnight ends at its end", window("w", 1320, 420, monday), kShanghai, "2026-03-02T23:00:00Z",
         false},
        {"equal ends cover 24 hours", window("w", 600, 600, monday), kShanghai, "2026-03-03T01:59:00Z", true},
        {"equal ends stop after 24 hours", window("w", 600, 600, monday), kShanghai, "2026-03-03T02:00:00Z",
         false},
        {"end 1440 runs to midnight", window("w", 1380, 1440, monday), kShanghai, "2026-03-02T15:59:59Z",
         true},
        {"end 1440 stops at midnight", window("w", 1380, 1440, monday), kShanghai, "2026-03-02T16:00:00Z",
         false},
        {"no weekdays", window("w", 0, 0, WeekdaySet()), kShanghai, "2026-03-02T01:00:00Z", false},
        {"disabled window", window("w", 0, 0, WeekdaySet::all(), false), kShanghai, "2026-03-02T01:00:00Z",
         false},
        // 01:00-04:00 local on the spring-forward Sunday lasts two real hours.
        {"spring forward, inside", window("w", 60, 240, sunday), kBerlin, "2026-03-29T01:30:00Z", true},
        {"spring forward, after", window("w", 60, 240, sunday), kBerlin, "2026-03-29T02:00:00Z", false},
        // 01:00-04:00 local on the fall-back Sunday lasts four real hours.
        {"fall back, inside", window("w", 60, 240, sunday), kBerlin, "2026-10-25T02:30:00Z", true},
        {"fall back, after", window("w", 60, 240, sunday), kBerlin, "2026-10-25T03:00:00Z", false},
        {"overnight across spring forward", window("w", 1320, 180, WeekdaySet{Weekday::Saturday}), kBerlin,
         "2026-03-29T00:59:00Z", true},
        {"overnight across spring forward ends", window("w", 1320, 180, WeekdaySet{Weekday::Saturday}),
         kBerlin, "2026-03-29T01:00:00Z", false},
    };
    // Each case gets a new snapshot holding just its window, so has_value tells whether that
    // window alone is active.
    for (const ScheduleCase& c : cases) {
        BlockConfigurationSnapshot snapshot;
        snapshot.schedules = {c.window};
        EXPECT_EQ(snapshot.activeSchedule(utc(c.instant), c.calendar).has_value(), c.active) << c.name;
    }
}

// The disabled window comes first and is passed over; both enabled windows cover the instant, and
// the one earlier in the list is returned.
TEST(SnapshotQueriesTest, FirstEnabledWindowInStoredOrderWins)
{
    BlockConfigurationSnapshot snapshot;
    snapshot.schedules = {window("off", 0, 0, WeekdaySet::all(), false),
                          window("first", 0, 0, WeekdaySet::all()),
                          window("second", 0, 0, WeekdaySet::all())};
    const auto active = snapshot.activeSchedule(utc("2026-03-02T01:00:00Z"), kShanghai);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->title, QStringLiteral("first"));
}

// Blocking is active when the switch is on, while a lock's end is still ahead, or while a schedule
// covers the instant, and an end equal to now counts as passed. A pause that is still ahead keeps
// blocking active but empties the rules in force. A pause while switched off changes nothing.
TEST(SnapshotQueriesTest, RulesInForce)
{
    const QDateTime now = utc("2026-03-02T01:00:00Z");
    const QDateTime later = now.addSecs(60);
    const QDateTime earlier = now.addSecs(-60);
    const struct
    {
        const char* name;
        bool isEnabled;
        OptionalInstant lockedUntil;
        OptionalInstant pausedUntil;
        bool scheduleInForce;
        bool blockingActive;
        bool rulesEnforced;
    } cases[] = {
        {"off", false, {}, {}, false, false, false},
        {"on", true, {}, {}, false, true, true},
        {"lock in force", false, later, {}, false, true, true},
        {"lock expired", false, earlier, {}, false, false, false},
        {"lock ends now", false, now, {}, false, false, false},
        {"schedule in force", false, {}, {}, true, true, true},
        {"paused while on", true, {}, later, false, true, false},
        {"paused during a schedule", false, {}, later, true, true, false},
        {"pause expired", true, {}, earlier, false, true, true},
        {"pause ends now", true, {}, now, false, true, true},
        {"paused while off", false, {}, later, false, false, false},
    };
    for (const auto& c : cases) {
        BlockConfigurationSnapshot snapshot;
        // The sample's sites give the rule list something to compare, and effectiveBlockedSites
        // must return either all of them or none.
        snapshot.sites = BlockConfigurationSnapshot::sample().sites;
        snapshot.activation.isEnabled = c.isEnabled;
        snapshot.activation.lockedUntil = c.lockedUntil;
        snapshot.activation.pausedUntil = c.pausedUntil;
        // Equal ends of 0 on every weekday cover each whole day, so any instant is inside the
        // window.
        if (c.scheduleInForce)
            snapshot.schedules = {window("w", 0, 0, WeekdaySet::all())};
        EXPECT_EQ(snapshot.isBlockingActive(now, kShanghai), c.blockingActive) << c.name;
        const QList<BlockedSite> rules = snapshot.effectiveBlockedSites(now, kShanghai);
        EXPECT_EQ(rules, c.rulesEnforced ? snapshot.sites : QList<BlockedSite>()) << c.name;
    }
}

// sample must return equal snapshots on each call, with at least two sites, no schedules and
// blocking off.
TEST(SnapshotQueriesTest, SampleBlocksNothingUntilSwitchedOn)
{
    const BlockConfigurationSnapshot sample = BlockConfigurationSnapshot::sample();
    EXPECT_EQ(sample, BlockConfigurationSnapshot::sample());
    EXPECT_GE(sample.sites.size(), 2);
    EXPECT_FALSE(sample.isBlockingActive(utc("2026-03-02T01:00:00Z"), kShanghai));
    EXPECT_TRUE(sample.schedules.isEmpty());
}

} // namespace
