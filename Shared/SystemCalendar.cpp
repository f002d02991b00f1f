/*
 * Caches Calendar::current() under a mutex and looks it up again only once the interval has
 * passed, so frequent callers on several threads share one lookup.
 */
#include "SystemCalendar.h"

SystemCalendar::SystemCalendar(std::chrono::milliseconds lookupInterval) : m_lookupInterval(lookupInterval) {}

Calendar SystemCalendar::current()
{
    const std::lock_guard lock(m_mutex);
    // The empty optional forces a lookup on the first call.
    if (!m_calendar || m_nextLookup.hasExpired()) {
        m_calendar = Calendar::current();
        m_nextLookup = QDeadlineTimer(m_lookupInterval);
    }
    return *m_calendar;
}
