#pragma once

#include "BlockActivity.h"
#include "Result.h"

#include <QByteArray>
#include <QList>

// The stored activity log: {"version": 1, "entries": [...]}, oldest entry first, with the same
// conventions as the configuration file. An application's closing is an entry like a page's
// (its name as "hostname", its desktop file id as "matchedDomain") with an "application" object
// beside, which readers that know only pages skip.
namespace ActivityLogCodec {
inline constexpr int kFormatVersion = 1;

QByteArray encode(const QList<BlockActivity>& entriesOldestFirst);
Result<QList<BlockActivity>> decode(const QByteArray& bytes);
} // namespace ActivityLogCodec
