/*
 * Maps weekdays to and from the lower-case English names used in storage, relying on the enum's
 * numbering from Monday = 1 to Sunday = 7.
 */
#include "Weekday.h"

#include <array>

namespace {
const std::array<QString, 7> kNames = {
    QStringLiteral("monday"),   QStringLiteral("tuesday"), QStringLiteral("wednesday"),
    QStringLiteral("thursday"), QStringLiteral("friday"),  QStringLiteral("saturday"),
    QStringLiteral("sunday"),
};
}

QList<Weekday> Weekdays::allCases()
{
    QList<Weekday> days;
    for (int day = 1; day <= 7; ++day)
        days.append(static_cast<Weekday>(day));
    return days;
}

QString Weekdays::name(Weekday day)
{
    // Wednesday (3) reads kNames[2], "wednesday"; a value outside 1 to 7 makes std::array::at
    // throw.
    return kNames.at(static_cast<int>(day) - 1);
}

std::optional<Weekday> Weekdays::fromName(const QString& name)
{
    for (int i = 0; i < 7; ++i) {
        // The match is exact and case-sensitive: "Monday" gives none.
        if (kNames.at(i) == name)
            return static_cast<Weekday>(i + 1);
    }
    return std::nullopt;
}
