/*
 * Converts between UTC instants and wall-clock dates and times in one fixed `QTimeZone`, and hands
 * instants back in UTC.
 */
#include "Calendar.h"

#include <utility>

Calendar::Calendar(QTimeZone zone) : m_zone(std::move(zone)) {}

Calendar Calendar::current()
{
    return Calendar(QTimeZone::systemTimeZone());
}

QDateTime Calendar::toLocal(const QDateTime& instant) const
{
    return instant.toTimeZone(m_zone);
}

QDateTime Calendar::instant(QDate date, QTime time) const
{
    return QDateTime(date, time, m_zone).toUTC();
}

std::optional<QDateTime> Calendar::addingMinutes(const QDateTime& instant, qint64 minutes) const
{
    if (!instant.isValid())
        return std::nullopt;
    // Invalid input, or a result that cannot be represented, gives none rather than an invalid
    // QDateTime.
    const QDateTime result = instant.addSecs(minutes * 60).toUTC();
    if (!result.isValid())
        return std::nullopt;
    return result;
}
