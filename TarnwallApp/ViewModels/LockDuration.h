#pragma once

#include <QtGlobal>

#include <optional>

namespace LockDuration {
constexpr double kMaximumLockHours = 48;
constexpr double kMaximumCancelDelayHours = 2;

// Hours as the user chose them, to whole seconds: clamped to 0..maximumHours (negative and
// not-a-number count as 0), times 3600, rounded half away from zero. None below one second.
std::optional<qint64> seconds(double hours, double maximumHours);
} // namespace LockDuration
