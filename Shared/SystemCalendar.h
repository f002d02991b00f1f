#pragma once

#include "Shared/Calendar.h"

#include <QDeadlineTimer>

#include <chrono>
#include <mutex>
#include <optional>

// The system's calendar for a program that asks for it several times a second: the zone is looked
// up (a few files each time) at most once per `lookupInterval`, so a change of zone is seen that
// much later at most; schedules count in minutes.
class SystemCalendar
{
public:
    static constexpr std::chrono::milliseconds kLookupInterval{10'000};

    explicit SystemCalendar(std::chrono::milliseconds lookupInterval = kLookupInterval);

    Calendar current();

private:
    std::chrono::milliseconds m_lookupInterval;
    std::mutex m_mutex;
    std::optional<Calendar> m_calendar;
    QDeadlineTimer m_nextLookup{0};
};
