/*
 * Implements each activation operation as a function that takes the state by value, changes the
 * fields it concerns and returns the result, leaving storage to the caller. Lengths chosen in
 * hours pass through durationSeconds first, and an unusable length turns a start or an extension
 * into stop. requestStop asks LockGuard whether a duration lock is in force, which decides between
 * ending at once and setting a pending unlock.
 */
#include "ActivationRules.h"

#include "LockGuard.h"

#include <algorithm>
#include <cmath>

std::optional<qint64> ActivationRules::durationSeconds(double hours, double maximumHours)
{
    // Written so that NaN fails the test and counts as no duration.
    if (!(hours > 0))
        return std::nullopt;
    const double clamped = std::min(hours, maximumHours);
    // e.g. 1.5 hours gives 5400 seconds, and 100 hours with a maximum of 48 gives 172800. 0.0001
    // hours gives 0.36, which rounds to 0 and so counts as none.
    const auto result = static_cast<qint64>(std::round(clamped * 3600));
    if (result < 1)
        return std::nullopt;
    return result;
}

ActivationState ActivationRules::startLock(ActivationState state, double hours, const QDateTime& now)
{
    const auto duration = durationSeconds(hours, kMaximumLockHours);
    if (!duration)
        return stop(std::move(state), now);
    state.isEnabled = true;
    state.pausedUntil.reset();
    state.lockedUntil = now.addSecs(*duration);
    state.pendingUnlockUntil.reset();
    state.updatedAt = now;
    return state;
}

std::optional<ActivationState> ActivationRules::extendLock(ActivationState state, double hours,
                                                           const QDateTime& now)
{
    // A lock cannot be extended while blocking is off, and the caller gets no state to store.
    if (!state.isEnabled)
        return std::nullopt;
    const auto duration = durationSeconds(hours, kMaximumLockHours);
    if (!duration)
        return stop(std::move(state), now);
    state.pausedUntil.reset();
    state.lockedUntil = now.addSecs(*duration);
    state.pendingUnlockUntil.reset();
    state.updatedAt = now;
    return state;
}

ActivationState ActivationRules::requestStop(ActivationState state, double cancelDelayHours,
                                             bool isBlockingActive, const QDateTime& now)
{
    const auto delay = durationSeconds(cancelDelayHours, kMaximumCancelDelayHours);
    // A duration lock ends only through a requested unlock the agent has seen, so even "at
    // once" waits a few seconds.
    const bool isLocked = LockGuard::isLockInForce(state, now);
    // Inactive blocking stops whatever the delay is.
    if (!isBlockingActive || (!delay && !isLocked))
        return stop(std::move(state), now);
    // e.g. with a two-hour delay and a lock ending in 30 minutes, the pending unlock falls at the
    // lock's end. With a delay below one second during a lock, it falls at now plus
    // kShortestUnlockWaitSeconds.
    QDateTime pendingUntil = now.addSecs(delay.value_or(LockGuard::kShortestUnlockWaitSeconds));
    // Never later than the lock would have ended by itself.
    if (state.lockedUntil && *state.lockedUntil < pendingUntil)
        pendingUntil = *state.lockedUntil;
    state.pendingUnlockUntil = pendingUntil;
    state.isEnabled = true;
    state.pausedUntil.reset();
    state.updatedAt = now;
    return state;
}

ActivationState ActivationRules::stop(ActivationState state, const QDateTime& now)
{
    state.isEnabled = false;
    state.lockedUntil.reset();
    state.pendingUnlockUntil.reset();
    state.pausedUntil.reset();
    state.updatedAt = now;
    return state;
}

ActivationState ActivationRules::toggle(ActivationState state, bool isBlockingActive, const QDateTime& now)
{
    // pausedUntil is left alone in both branches.
    if (isBlockingActive) {
        state.isEnabled = false;
        state.lockedUntil.reset();
    } else {
        state.isEnabled = true;
    }
    state.pendingUnlockUntil.reset();
    state.updatedAt = now;
    return state;
}

ActivationState ActivationRules::pause(ActivationState state, int minutes, const Calendar& calendar,
                                       const QDateTime& now)
{
    // The lock and isEnabled are left alone; pausedUntil takes whatever instant the calendar
    // returns.
    state.pausedUntil = calendar.addingMinutes(now, minutes);
    state.pendingUnlockUntil.reset();
    state.updatedAt = now;
    return state;
}

qint64 ActivationRules::remainingLockMs(const QDateTime& lockedUntil, const QDateTime& now)
{
    // e.g. an end 90 minutes ahead gives 5,400,000. An end already past gives 0, and one more than
    // 48 hours away is capped at kMaximumLockMs.
    return std::clamp(now.msecsTo(lockedUntil), qint64(0), kMaximumLockMs);
}

std::optional<double> ActivationRules::lengthWithOneMoreHour(double hours)
{
    // e.g. 47.5 gives 48, not 48.5, and 48 or more gives none.
    if (hours >= kMaximumLockHours)
        return std::nullopt;
    return std::min(hours + 1, kMaximumLockHours);
}
