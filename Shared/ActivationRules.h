#pragma once

#include "ActivationState.h"
#include "Calendar.h"

#include <QDateTime>
#include <QtGlobal>

#include <optional>

// What the user's activation operations do to the stored state: starting, extending, asking to
// end and ending a lock, switching blocking and pausing it. Pure functions of the state, the
// moment and the user's choice, shared by the application's model, its views and the agent; the
// expiry rules that follow are ActivationExpiry's. Every operation sets updatedAt to `now`.
namespace ActivationRules {
constexpr double kMaximumLockHours = 48;
constexpr double kMaximumCancelDelayHours = 2;
constexpr qint64 kMaximumLockMs = qint64(kMaximumLockHours) * 3600 * 1000;

// Hours as the user chose them, to whole seconds: clamped to 0..maximumHours (negative and
// not-a-number count as 0), times 3600, rounded half away from zero. None below one second.
std::optional<qint64> durationSeconds(double hours, double maximumHours);

// Blocking on and locked until now + hours; pause and pending unlock cleared. A duration below
// one second stops instead.
ActivationState startLock(ActivationState state, double hours, const QDateTime& now);
// A new end counted from now, replacing the old one; a duration below one second stops. None
// (nothing to change) while blocking is switched off.
std::optional<ActivationState> extendLock(ActivationState state, double hours, const QDateTime& now);
// Ends the lock once the cancel delay has passed, or at the lock's own end if that comes first.
// Stops at once while blocking is not active, or when the delay is below one second and no
// duration lock is in force; a duration lock then ends a few seconds later instead.
ActivationState requestStop(ActivationState state, double cancelDelayHours, bool isBlockingActive,
                            const QDateTime& now);
// Blocking off; lock, pending unlock and pause cleared.
ActivationState stop(ActivationState state, const QDateTime& now);
// Off when blocking is active (lock and pending unlock cleared), else on (pending unlock
// cleared). A pause runs on to its end either way. The model refuses it during a duration lock.
ActivationState toggle(ActivationState state, bool isBlockingActive, const QDateTime& now);
// Paused for `minutes` by the wall clock (no pause when the calendar cannot form that instant);
// a pending unlock is cleared, a lock runs on.
ActivationState pause(ActivationState state, int minutes, const Calendar& calendar, const QDateTime& now);

// What the main window shows of a running lock: the time left, from 0 to 48 hours.
qint64 remainingLockMs(const QDateTime& lockedUntil, const QDateTime& now);
// The length one more hour gives a lock now `hours` long: at most 48 hours, and none when it
// already is 48 hours or more.
std::optional<double> lengthWithOneMoreHour(double hours);
} // namespace ActivationRules
