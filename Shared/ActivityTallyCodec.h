#pragma once

#include "ActivityTally.h"
#include "Result.h"

#include <QByteArray>

// The stored daily tally: {"version": 1, "days": [{"date": "2024-05-01", "sites": {"example.com":
// 3}, "applications": {"Game": 1}}, ...]}, oldest day first. Counts are whole numbers from 1
// up to 2^53 (what a JSON number holds exactly); a day appears once.
namespace ActivityTallyCodec {
inline constexpr int kFormatVersion = 1;

QByteArray encode(const ActivityTally& tally);
Result<ActivityTally> decode(const QByteArray& bytes);
} // namespace ActivityTallyCodec
