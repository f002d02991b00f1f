/*
 * Fills a bit mask with one bit per weekday, where each bit's position is the day's number, so bit
 * 0 is never set.
 */
#include "WeekdaySet.h"

WeekdaySet::WeekdaySet(std::initializer_list<Weekday> days)
{
    for (Weekday day : days)
        insert(day);
}

WeekdaySet WeekdaySet::all()
{
    WeekdaySet set;
    for (Weekday day : Weekdays::allCases())
        set.insert(day);
    return set;
}

// Walks the days in their fixed order, so the list is the same whatever order they were inserted
// in.
QList<Weekday> WeekdaySet::toList() const
{
    QList<Weekday> days;
    for (Weekday day : Weekdays::allCases()) {
        if (contains(day))
            days.append(day);
    }
    return days;
}
