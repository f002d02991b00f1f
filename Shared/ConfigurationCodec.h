#pragma once

#include "BlockConfigurationSnapshot.h"
#include "Result.h"

#include <QByteArray>

// The stored form of the configuration: one JSON object with "version" and the snapshot's
// fields under their own names. Unknown keys are ignored; a missing key, a wrong type or an
// out-of-range value is an error naming the field.
namespace ConfigurationCodec {
inline constexpr int kFormatVersion = 1;

QByteArray encode(const BlockConfigurationSnapshot& snapshot);
Result<BlockConfigurationSnapshot> decode(const QByteArray& bytes);
} // namespace ConfigurationCodec
