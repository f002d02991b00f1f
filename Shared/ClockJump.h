#pragma once

#include "ActivationState.h"

#include <QString>

#include <optional>

// Both clocks read at one moment.
struct ClockReading
{
    QDateTime wall;
    qint64 bootMs = 0;
    QString bootId;

    friend bool operator==(const ClockReading&, const ClockReading&) = default;
};

// How the agent tells that the wall clock was moved: between two readings the wall clock and
// the boot clock advance alike unless someone set the wall clock.
namespace ClockJump {
// Smaller differences are timer jitter and time-service corrections.
inline constexpr qint64 kThresholdMs = 5000;

// How far the wall clock moved beyond the boot clock between the two readings (negative: it
// went back). None when the readings come from different boots or the difference is within
// the threshold.
std::optional<qint64> between(const ClockReading& before, const ClockReading& after);

// Moves the end of the lock, the requested unlock and the pause forward by `ms`, each only if
// it was still ahead at `before`, so that they end after the same real time. Whether anything
// moved.
bool shiftForward(ActivationState& state, const QDateTime& before, qint64 ms);

// "+7200 秒" / "-60 秒", for the log.
QString describe(qint64 ms);
} // namespace ClockJump
