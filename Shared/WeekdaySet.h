#pragma once

#include "Weekday.h"

#include <QList>

// A set of weekdays, kept as a bit mask so that it copies and compares cheaply.
class WeekdaySet
{
public:
    WeekdaySet() = default;
    WeekdaySet(std::initializer_list<Weekday> days);
    static WeekdaySet all();

    bool contains(Weekday day) const { return m_bits & bit(day); }
    void insert(Weekday day) { m_bits |= bit(day); }
    void remove(Weekday day) { m_bits &= ~bit(day); }
    bool isEmpty() const { return m_bits == 0; }
    // Members in Monday-to-Sunday order.
    QList<Weekday> toList() const;

    friend bool operator==(WeekdaySet, WeekdaySet) = default;

private:
    static unsigned bit(Weekday day) { return 1u << static_cast<int>(day); }
    unsigned m_bits = 0;
};
