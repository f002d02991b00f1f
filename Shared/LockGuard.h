#pragma once

#include "GuardRecord.h"

#include <QStringList>

// The rules the agent holds the stored configuration to while a lock is in force. A duration
// lock ends only when its end passes or a requested unlock falls due; while it runs, or while
// a schedule window runs, no site leaves the list. Everything the application itself may do
// during a lock is kept: extending the lock, requesting an unlock after the wait, a pause of
// the length the application offers, adding sites, and any change to schedules (switching a
// schedule off or deleting it is the way out of a schedule lock).
namespace LockGuard {
// How far the agent's reading of a change may lag behind the application's clock.
inline constexpr qint64 kToleranceSeconds = 5;
// What the application waits before a requested unlock when no wait is set: long enough for
// the agent, which reads the file once a second, to see the request before it falls due.
inline constexpr qint64 kShortestUnlockWaitSeconds = 3;
// The one pause the application offers.
inline constexpr qint64 kPauseMinutes = 15;

// Puts back into `stored` whatever of `record.guarded` it dropped against the rules at `now`,
// keeping every other change, and names what it put back (empty: nothing).
QStringList hold(const GuardRecord& record, BlockConfigurationSnapshot& stored, const QDateTime& now,
                 const Calendar& calendar);

// Whether `guarded` has a duration lock in force at `now` (its requested unlock not yet due).
bool isLockInForce(const ActivationState& guarded, const QDateTime& now);
} // namespace LockGuard
