#include "LockDuration.h"

#include <cmath>

std::optional<qint64> LockDuration::seconds(double hours, double maximumHours)
{
    // Written so that NaN fails the test and counts as no duration.
    if (!(hours > 0))
        return std::nullopt;
    const double clamped = std::min(hours, maximumHours);
    const auto result = static_cast<qint64>(std::round(clamped * 3600));
    if (result < 1)
        return std::nullopt;
    return result;
}
