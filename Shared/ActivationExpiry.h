#pragma once

#include "ActivationState.h"

#include <QString>

#include <optional>

// The expiry rules both programs apply to the stored activation state: a pending unlock, then a
// lock, then a pause; at most one transition per call. An instant equal to `at` has expired.
namespace ActivationExpiry {
enum class Transition
{
    PendingUnlockExpired,
    LockExpired,
    PauseExpired,
};

// Applies the first expired rule to `state` (updatedAt becomes `at`) and names it; leaves the
// state untouched and returns none when nothing has expired.
std::optional<Transition> reconcile(ActivationState& state, const QDateTime& at);

// "待解锁时间到期", "锁定时间到期", "暂停时间到期，屏蔽已恢复".
QString reason(Transition transition);
} // namespace ActivationExpiry
