#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// The user's calendar: Gregorian days in one time zone. Injected wherever local days and times
// matter, so that schedules are tested in fixed zones.
class Calendar
{
public:
    explicit Calendar(QTimeZone zone);
    // The system's current time zone.
    static Calendar current();

    QDateTime toLocal(const QDateTime& instant) const;
    // The instant of a wall-clock time in this calendar's zone.
    QDateTime instant(QDate date, QTime time) const;
    // The instant `minutes` later by the wall clock, or none when that cannot be formed.
    std::optional<QDateTime> addingMinutes(const QDateTime& instant, qint64 minutes) const;

private:
    QTimeZone m_zone;
};
