/*
 * Compares two wall-and-boot readings to detect a wall clock that was set, shifts pending
 * deadlines by the jump, and formats the jump for the log.
 */
#include "ClockJump.h"

#include <cstdlib>

std::optional<qint64> ClockJump::between(const ClockReading& before, const ClockReading& after)
{
    if (before.bootId.isEmpty() || before.bootId != after.bootId || !before.wall.isValid() ||
        !after.wall.isValid())
        return std::nullopt;
    // Example: the wall clock advances 7,210,000 ms while the boot clock advances 10,000 ms,
    // giving a jump of 7,200,000.
    const qint64 jump = before.wall.msecsTo(after.wall) - (after.bootMs - before.bootMs);
    if (std::llabs(jump) <= kThresholdMs)
        return std::nullopt;
    return jump;
}

bool ClockJump::shiftForward(ActivationState& state, const QDateTime& before, qint64 ms)
{
    bool moved = false;
    for (OptionalInstant* instant : {&state.lockedUntil, &state.pendingUnlockUntil, &state.pausedUntil}) {
        // Deadlines that had already passed at `before` are left alone.
        if (*instant && **instant > before) {
            **instant = (*instant)->addMSecs(ms);
            moved = true;
        }
    }
    return moved;
}

QString ClockJump::describe(qint64 ms)
{
    // Integer division truncates toward zero, so -1500 ms prints as -1.
    const qint64 seconds = ms / 1000;
    return (seconds >= 0 ? QStringLiteral("+") : QString()) + QString::number(seconds) +
           QStringLiteral(" 秒");
}
