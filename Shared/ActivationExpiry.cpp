/*
 * Applies the timed ends of the activation state. reconcile checks the pending unlock, then the
 * lock, then the pause, and acts only on the first one due. reason gives the text for each
 * outcome.
 */
#include "ActivationExpiry.h"

namespace {
bool hasExpired(const OptionalInstant& instant, const QDateTime& at)
{
    return instant && *instant <= at;
}

void switchOff(ActivationState& state)
{
    state.isEnabled = false;
    state.lockedUntil.reset();
    state.pendingUnlockUntil.reset();
    state.pausedUntil.reset();
}
} // namespace

std::optional<ActivationExpiry::Transition> ActivationExpiry::reconcile(ActivationState& state,
                                                                        const QDateTime& at)
{
    std::optional<Transition> transition;
    // The order settles overlaps: when both the pending unlock and the pause are due, switchOff
    // also drops the pause, and only PendingUnlockExpired is returned. A pause ending clears only
    // pausedUntil and leaves isEnabled as it was.
    if (hasExpired(state.pendingUnlockUntil, at)) {
        switchOff(state);
        transition = Transition::PendingUnlockExpired;
    } else if (hasExpired(state.lockedUntil, at)) {
        switchOff(state);
        transition = Transition::LockExpired;
    } else if (hasExpired(state.pausedUntil, at)) {
        state.pausedUntil.reset();
        transition = Transition::PauseExpired;
    }
    // updatedAt moves only when something changed, so an unchanged state compares equal to the one
    // passed in.
    if (transition)
        state.updatedAt = at;
    return transition;
}

QString ActivationExpiry::reason(Transition transition)
{
    switch (transition) {
    case Transition::PendingUnlockExpired:
        return QStringLiteral("待解锁时间到期");
    case Transition::LockExpired:
        return QStringLiteral("锁定时间到期");
    case Transition::PauseExpired:
        return QStringLiteral("暂停时间到期，屏蔽已恢复");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}
