#pragma once

#include <QList>
#include <QString>

#include <optional>

// Days of the week, numbered as Qt::DayOfWeek (Monday = 1 ... Sunday = 7).
enum class Weekday
{
    Monday = 1,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday,
    Sunday,
};

namespace Weekdays {
// Monday to Sunday.
QList<Weekday> allCases();
// Lower-case English name, as stored ("monday" ... "sunday").
QString name(Weekday day);
std::optional<Weekday> fromName(const QString& name);
} // namespace Weekdays
