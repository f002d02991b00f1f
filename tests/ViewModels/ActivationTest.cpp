/*
 * Table-driven tests of the view model's activation rules: starting and updating a duration lock,
 * requesting an unlock with a cancel delay, expiry on clock ticks, toggling, pausing under a lock,
 * and the status texts and icon. Rows write each instant as seconds from the fixture's start.
 * apply turns a row into a snapshot's activation, and expectActivation compares field by field.
 * Each case loads a snapshot through loadedWith, acts on the model, then checks the activation,
 * usually updatedAt, and the stored copy or save count.
 */
#include "ModelFixture.h"

#include <cmath>
#include <limits>

namespace {
using Offset = std::optional<qint64>;
// none marks an absent instant in the tables.
constexpr Offset none = std::nullopt;

// An activation state written as seconds from the clock's start, so tables stay readable.
struct Activation
{
    bool isEnabled = false;
    Offset pausedUntil;
    Offset lockedUntil;
    Offset pendingUnlockUntil;
};

// No offset gives no instant; otherwise it is start plus that many seconds, so 600 gives start +
// 10 minutes.
OptionalInstant instantAt(const QDateTime& start, Offset offset)
{
    return offset ? OptionalInstant(start.addSecs(*offset)) : std::nullopt;
}

// Only the four tabled fields are overwritten; updatedAt and the rest of the snapshot are kept.
void apply(ActivationState& state, const QDateTime& start, const Activation& activation)
{
    state.isEnabled = activation.isEnabled;
    state.pausedUntil = instantAt(start, activation.pausedUntil);
    state.lockedUntil = instantAt(start, activation.lockedUntil);
    state.pendingUnlockUntil = instantAt(start, activation.pendingUnlockUntil);
}

// Each field is compared on its own so a failure names the field that differs.
void expectActivation(const ActivationState& state, const QDateTime& start, const Activation& expected)
{
    EXPECT_EQ(state.isEnabled, expected.isEnabled);
    EXPECT_EQ(state.pausedUntil, instantAt(start, expected.pausedUntil));
    EXPECT_EQ(state.lockedUntil, instantAt(start, expected.lockedUntil));
    EXPECT_EQ(state.pendingUnlockUntil, instantAt(start, expected.pendingUnlockUntil));
}

// A pause and a pending unlock in force, so that every operation shows what it clears.
const Activation busy{true, 600, 36000, 1800};
} // namespace

// Lock durations: clamp, hours to seconds, rounding, and "below a second is none".

struct LockCase
{
    const char* name;
    double hours;
    // A row with none expects the whole activation to reset to the default Activation, all fields
    // off.
    Offset lockSeconds; // none: the lock is refused and blocking ends
};

// gtest prints only the case name for a failing row.
void PrintTo(const LockCase& row, std::ostream* out)
{
    *out << row.name;
}

class StartDurationLockTest : public ModelTest, public ::testing::WithParamInterface<LockCase>
{};

// Starting from busy with the clock 5 s on, a lock runs from now (5 + lockSeconds) and clears the
// pause and pending unlock. Either way updatedAt becomes 5 and the result is stored.
TEST_P(StartDurationLockTest, LocksForTheRoundedDurationOrSwitchesOff)
{
    const LockCase& row = GetParam();
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    apply(snapshot.activation, start, busy);
    loadedWith(snapshot);
    clock->advanceSeconds(5);

    model->startDurationLock(row.hours);

    EXPECT_EQ(model->now(), at(5));
    const Activation expected =
        row.lockSeconds ? Activation{true, none, 5 + *row.lockSeconds, none} : Activation{};
    expectActivation(model->snapshot().activation, start, expected);
    EXPECT_EQ(model->snapshot().activation.updatedAt, at(5));
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

// Worked values: 0.0001 h is 0.36 s and rounds to nothing, while 0.00015 h is 0.54 s and rounds to
// 1 s. 100 h and infinity clamp to 48 h, which is 172800 s. 1.5 h is 5400 s, and zero, negative
// and NaN all switch off.
INSTANTIATE_TEST_SUITE_P(
    Durations, StartDurationLockTest,
    ::testing::Values(LockCase{"zero hours", 0, none}, LockCase{"hundred hours clamped to 48", 100, 172800},
                      LockCase{"exactly 48 hours", 48, 172800}, LockCase{"point 36 seconds", 0.0001, none},
                      LockCase{"point 54 seconds", 0.00015, 1}, LockCase{"negative", -3, none},
                      LockCase{"not a number", std::numeric_limits<double>::quiet_NaN(), none},
                      LockCase{"infinite", std::numeric_limits<double>::infinity(), 172800},
                      LockCase{"hour and a half", 1.5, 5400}),
    [](const auto& info) { return caseName(info.param.name); });

// With blocking off, updating the lock changes nothing and nothing is saved.
TEST_F(ModelTest, UpdateDurationLockWhileOffChangesAndSavesNothing)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    apply(snapshot.activation, start, Activation{false, 600, none, none});
    loadedWith(snapshot);
    const BlockConfigurationSnapshot before = model->snapshot();

    model->updateDurationLock(2);

    EXPECT_EQ(model->snapshot(), before);
    EXPECT_EQ(saveAttempts(), 0);
}

// The new end is 100 + 7200 because it is counted from now, not from the old lock. Updating to 0
// then switches everything off and stores it.
TEST_F(ModelTest, UpdateDurationLockCountsTheNewEndFromNow)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    apply(snapshot.activation, start, busy);
    loadedWith(snapshot);
    clock->advanceSeconds(100);

    model->updateDurationLock(2);
    expectActivation(model->snapshot().activation, start, Activation{true, none, 100 + 7200, none});
    EXPECT_EQ(saveAttempts(), 1);

    model->updateDurationLock(0);
    expectActivation(model->snapshot().activation, start, Activation{});
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

// Requested unlock: the cancel delay is clamped to two hours and never outlasts the lock.

struct StopRequestCase
{
    const char* name;
    Activation before;
    double delayHours;
    Activation after;
};

void PrintTo(const StopRequestCase& row, std::ostream* out)
{
    *out << row.name;
}

class RequestStopTest : public ModelTest, public ::testing::WithParamInterface<StopRequestCase>
{};

// updatedAt equals start because the clock never moves in these cases.
TEST_P(RequestStopTest, SetsThePendingUnlockOrStops)
{
    const StopRequestCase& row = GetParam();
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    apply(snapshot.activation, start, row.before);
    loadedWith(snapshot);

    model->requestStopDurationLock(row.delayHours);

    expectActivation(model->snapshot().activation, start, row.after);
    EXPECT_EQ(model->snapshot().activation.updatedAt, start);
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

// Worked values: 2 h would be 7200 s, but the lock ends at 1800, so the unlock falls due at 1800;
// 5 h clamps to 7200. A delay of 0.0001 h (0.36 s) under a lock still falls due at 3 s. With no
// lock, a zero delay or blocking that is off stops at once. Every case clears the pause.
INSTANTIATE_TEST_SUITE_P(
    Delays, RequestStopTest,
    ::testing::Values(
        StopRequestCase{"capped at the lock end", {true, 600, 1800, none}, 2, {true, none, 1800, 1800}},
        StopRequestCase{"clamped to two hours", {true, 600, 36000, none}, 5, {true, none, 36000, 7200}},
        StopRequestCase{"replaces an earlier request", {true, none, 36000, 60}, 1, {true, none, 36000, 3600}},
        StopRequestCase{"without a lock", {true, none, none, none}, 0.5, {true, none, none, 1800}},
        StopRequestCase{"no wait during a lock falls due in three seconds",
                        {true, 600, 36000, none},
                        0.0001,
                        {true, none, 36000, 3}},
        StopRequestCase{"no wait without a lock stops at once", {true, 600, none, none}, 0, {}},
        StopRequestCase{"blocking not active stops at once", {false, 600, none, none}, 1, {}}),
    [](const auto& info) { return caseName(info.param.name); });

// Expiry, applied by the clock: at most one transition per tick, pending unlock first.

struct ExpiryCase
{
    const char* name;
    Activation before;
    qint64 tickAt;
    Activation after;
    bool changes;
};

void PrintTo(const ExpiryCase& row, std::ostream* out)
{
    *out << row.name;
}

class ClockExpiryTest : public ModelTest, public ::testing::WithParamInterface<ExpiryCase>
{};

// The clock jumps straight to tickAt for a single tick. A changing row must stamp updatedAt at the
// tick and save once, while an unchanged row must do neither.
TEST_P(ClockExpiryTest, AppliesTheFirstExpiredRule)
{
    const ExpiryCase& row = GetParam();
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    apply(snapshot.activation, start, row.before);
    loadedWith(snapshot);
    const QDateTime updatedBefore = model->snapshot().activation.updatedAt;

    clock->set(at(row.tickAt));
    model->clockTick();

    EXPECT_EQ(model->now(), at(row.tickAt));
    expectActivation(model->snapshot().activation, start, row.after);
    EXPECT_EQ(model->snapshot().activation.updatedAt, row.changes ? at(row.tickAt) : updatedBefore);
    EXPECT_EQ(saveAttempts(), row.changes ? 1 : 0);
}

// A pending unlock exactly at the tick time expires and resets everything, even with a pause also
// due. A lock whose end has passed resets too. An expired pause under a running lock clears only
// the pause. At 599 nothing has expired, because the pause ends at 600.
INSTANTIATE_TEST_SUITE_P(
    Ticks, ClockExpiryTest,
    ::testing::Values(
        ExpiryCase{"pending unlock equal to the tick", {true, none, 3600, 60}, 60, {}, true},
        ExpiryCase{"pending unlock and pause together", {true, 30, 3600, 60}, 60, {}, true},
        ExpiryCase{"lock end passed", {true, none, 60, none}, 61, {}, true},
        ExpiryCase{"pause under a running lock", {true, 60, 3600, 1800}, 60, {true, none, 3600, 1800}, true},
        ExpiryCase{"pause while switched off", {false, 60, none, none}, 90, {false, none, none, none}, true},
        ExpiryCase{"nothing expired yet", {true, 600, 3600, 1800}, 599, {true, 600, 3600, 1800}, false}),
    [](const auto& info) { return caseName(info.param.name); });

// Switching on or off leaves a pause in force to run to its end.

struct ToggleCase
{
    const char* name;
    Activation before;
    Activation after;
    Activation afterPauseEnd;
};

void PrintTo(const ToggleCase& row, std::ostream* out)
{
    *out << row.name;
}

class ToggleEnabledTest : public ModelTest, public ::testing::WithParamInterface<ToggleCase>
{};

// After toggling, the clock is set to the original pause end so the pause's expiry can be checked.
TEST_P(ToggleEnabledTest, LeavesThePauseAlone)
{
    const ToggleCase& row = GetParam();
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    apply(snapshot.activation, start, row.before);
    loadedWith(snapshot);

    model->toggleEnabled();
    expectActivation(model->snapshot().activation, start, row.after);
    EXPECT_EQ(storedSnapshot(), model->snapshot());

    clock->set(at(*row.before.pausedUntil));
    model->clockTick();
    expectActivation(model->snapshot().activation, start, row.afterPauseEnd);
}

// Switching on keeps the 900 s pause until it expires. Under a lock the toggle is refused and busy
// stays as it was; at its pause end of 600 only the pause clears.
INSTANTIATE_TEST_SUITE_P(
    Directions, ToggleEnabledTest,
    ::testing::Values(
        ToggleCase{
            "switching on", {false, 900, none, none}, {true, 900, none, none}, {true, none, none, none}},
        // A duration lock ends only by its end or a requested unlock.
        ToggleCase{"switching off under a lock is refused", busy, busy, {true, none, 36000, 1800}}),
    [](const auto& info) { return caseName(info.param.name); });

// pause takes minutes: 15 gives an end at 900 s and clears the pending unlock. While paused, the
// effective site list is empty but blocking still counts as active. At 900 all three sites return,
// and at 3600 the lock's end resets everything.
TEST_F(ModelTest, PauseDuringALockKeepsTheLockRunning)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    apply(snapshot.activation, start, Activation{true, none, 3600, 1800});
    loadedWith(snapshot);

    model->pause(15);
    expectActivation(model->snapshot().activation, start, Activation{true, 900, 3600, none});
    EXPECT_TRUE(model->effectiveBlockedSites().isEmpty());
    EXPECT_TRUE(model->isBlockingActive());

    clock->set(at(900));
    model->clockTick();
    expectActivation(model->snapshot().activation, start, Activation{true, none, 3600, none});
    EXPECT_EQ(model->effectiveBlockedSites().size(), 3);

    clock->set(at(3600));
    model->clockTick();
    expectActivation(model->snapshot().activation, start, Activation{});
}

// Status texts and icon.

struct StatusCase
{
    const char* name;
    std::function<void(BlockConfigurationSnapshot&, const QDateTime&)> setUp;
    const char* title;
    const char* subtitle;
    const char* icon;
};

void PrintTo(const StatusCase& row, std::ostream* out)
{
    *out << row.name;
}

class StatusTextTest : public ModelTest, public ::testing::WithParamInterface<StatusCase>
{};

// setUp receives the fixture's start so rows can place instants relative to it.
TEST_P(StatusTextTest, DescribesTheStateAtNow)
{
    const StatusCase& row = GetParam();
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    row.setUp(snapshot, start);
    loadedWith(snapshot);

    EXPECT_EQ(model->statusTitle(), QString::fromUtf8(row.title));
    EXPECT_EQ(model->statusSubtitle(), QString::fromUtf8(row.subtitle));
    EXPECT_EQ(model->menuBarIconName(), QString::fromUtf8(row.icon));
}

namespace {
// Clock start is 10:00 local time (UTC+8).
ScheduleWindow window(const char* title, int startMinute, int endMinute)
{
    // Every window gets fresh ids, covers all weekdays and has its boolean field set to true.
    return ScheduleWindow{QUuid::createUuid(),
                          QUuid::createUuid(),
                          QString::fromUtf8(title),
                          startMinute,
                          endMinute,
                          WeekdaySet::all(),
                          true};
}
} // namespace

// The start is 10:00 local time, so a 15-minute pause reads 10:15 and a 30-minute pending unlock
// reads 10:30. When the pause and a pending unlock are both set, the pause text is shown. Off
// counts 0 monitored domains, on counts 3. A window ending at minute 1440 reads 23:59. Windows
// 540–1440 and 1320–660 (over midnight) both contain 10:00.
INSTANTIATE_TEST_SUITE_P(
    States, StatusTextTest,
    ::testing::Values(StatusCase{"off", [](auto&, const auto&) {}, "屏蔽已关闭",
                                 "辅助功能模式下当前监控 0 个域名", "shield.slash"},
                      StatusCase{"on", [](auto& s, const auto&) { s.activation.isEnabled = true; },
                                 "屏蔽已开启", "辅助功能模式下当前监控 3 个域名", "shield.lefthalf.filled"},
                      StatusCase{"paused in local time",
                                 [](auto& s, const auto& t) {
                                     s.activation.isEnabled = true;
                                     s.activation.pausedUntil = t.addSecs(15 * 60);
                                     s.activation.pendingUnlockUntil = t.addSecs(30 * 60);
                                 },
                                 "屏蔽已开启", "已暂停至 10:15", "shield.lefthalf.filled"},
                      StatusCase{"unlock pending",
                                 [](auto& s, const auto& t) {
                                     s.activation.isEnabled = true;
                                     s.activation.lockedUntil = t.addSecs(7200);
                                     s.activation.pendingUnlockUntil = t.addSecs(30 * 60);
                                 },
                                 "屏蔽已开启", "已请求取消锁定，将于 10:30 解除", "shield.lefthalf.filled"},
                      StatusCase{"schedule ending at 1440",
                                 [](auto& s, const auto&) { s.schedules = {window("工作日", 540, 1440)}; },
                                 "屏蔽已开启", "计划锁定中：工作日，至 23:59", "shield.lefthalf.filled"},
                      StatusCase{"schedule across midnight",
                                 [](auto& s, const auto&) { s.schedules = {window("夜间", 1320, 660)}; },
                                 "屏蔽已开启", "计划锁定中：夜间，至 11:00", "shield.lefthalf.filled"}),
    [](const auto& info) { return caseName(info.param.name); });
