#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// ISO 8601 texts for instants, always in UTC.
namespace IsoTime {
// "2026-03-01T08:30:00.000Z": how instants are stored.
QString withMilliseconds(const QDateTime& instant);
// "2026-03-01T08:30:00Z": how instants are shown in diagnostics.
QString withSeconds(const QDateTime& instant);
// Accepts the stored form, with or without milliseconds, with "Z" or a numeric offset.
std::optional<QDateTime> parse(const QString& text);
} // namespace IsoTime
