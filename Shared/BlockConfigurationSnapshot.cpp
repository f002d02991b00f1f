/*
 * Decides, for a given instant and calendar, whether blocking is in force and which configured
 * sites and applications it covers. Schedule windows become concrete local spans in
 * `ScheduleSpan::endAt`, which `contains` and `activeSchedule` build on. `isBlockingActive`
 * combines that with the manual switch and the lock, and the two `effective…` lists also drop
 * everything during a pause. It also builds the starter configuration.
 */
#include "BlockConfigurationSnapshot.h"

#include <algorithm>

namespace {
constexpr int kMinutesPerDay = 1440;

// `minuteOfDay` may run past the end of the day (up to 2879 when called from `endAt`). Whole days
// carry into the date, so 1500 on one day becomes 01:00 on the next, and 1440 becomes 00:00 on the
// next day.
QDateTime localMinute(const Calendar& calendar, QDate day, int minuteOfDay)
{
    const QDate date = day.addDays(minuteOfDay / kMinutesPerDay);
    const int minute = minuteOfDay % kMinutesPerDay;
    return calendar.instant(date, QTime(minute / 60, minute % 60));
}

BlockedSite exampleSite(const char* uuid, const char* domain)
{
    return BlockedSite{QUuid::fromString(QLatin1String(uuid)), QString::fromLatin1(domain), true,
                       QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
}
} // namespace

// Three example sites and an activation that is switched off; applications, presets and schedules
// stay empty.
BlockConfigurationSnapshot BlockConfigurationSnapshot::sample()
{
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {
        exampleSite("6f0d8f7e-2a4b-4c1e-9a57-1b2f0c9d3e01", "youtube.com"),
        exampleSite("6f0d8f7e-2a4b-4c1e-9a57-1b2f0c9d3e02", "reddit.com"),
        exampleSite("6f0d8f7e-2a4b-4c1e-9a57-1b2f0c9d3e03", "x.com"),
    };
    snapshot.activation.isEnabled = false;
    snapshot.activation.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return snapshot;
}

std::optional<QDateTime> ScheduleSpan::endAt(const ScheduleWindow& window, const QDateTime& now,
                                             const Calendar& calendar)
{
    // Start is kept to 0–1439 and end to 0–1440, so 1440 can mark the midnight that ends the day.
    // Example: 22:00–06:00 is 1320 and 360, giving a length of -960 + 1440 = 480.
    const int start = std::clamp(window.startMinuteOfDay, 0, kMinutesPerDay - 1);
    const int end = std::clamp(window.endMinuteOfDay, 0, kMinutesPerDay);
    // Length in minutes; equal ends cover a whole day, an earlier end runs into the next day.
    int length = end - start;
    if (length <= 0)
        length += kMinutesPerDay;

    const QDate today = calendar.toLocal(now).date();
    // A span that started yesterday may still run today.
    for (const QDate day : {today, today.addDays(-1)}) {
        // A span belongs to the weekday on which it starts. Qt's `dayOfWeek` (1 = Monday … 7 =
        // Sunday) is cast straight to `Weekday`.
        if (!window.weekdays.contains(static_cast<Weekday>(day.dayOfWeek())))
            continue;
        const QDateTime spanStart = localMinute(calendar, day, start);
        const QDateTime spanEnd = localMinute(calendar, day, start + length);
        // The span is half-open, so at exactly `spanEnd` it no longer covers now.
        if (spanStart <= now && now < spanEnd)
            return spanEnd;
    }
    return std::nullopt;
}

bool ScheduleSpan::contains(const ScheduleWindow& window, const QDateTime& now, const Calendar& calendar)
{
    return endAt(window, now, calendar).has_value();
}

std::optional<ScheduleWindow> BlockConfigurationSnapshot::activeSchedule(const QDateTime& now,
                                                                         const Calendar& calendar) const
{
    for (const ScheduleWindow& window : schedules) {
        if (window.isEnabled && ScheduleSpan::contains(window, now, calendar))
            return window;
    }
    return std::nullopt;
}

bool BlockConfigurationSnapshot::isBlockingActive(const QDateTime& now, const Calendar& calendar) const
{
    if (activation.isEnabled)
        return true;
    // A lock counts only while its end lies strictly after now.
    if (activation.lockedUntil && *activation.lockedUntil > now)
        return true;
    return activeSchedule(now, calendar).has_value();
}

QList<BlockedSite> BlockConfigurationSnapshot::effectiveBlockedSites(const QDateTime& now,
                                                                     const Calendar& calendar) const
{
    // The pause is checked first, so it empties the list even while a lock holds.
    if (activation.isPaused(now) || !isBlockingActive(now, calendar))
        return {};
    return sites;
}

QList<BlockedApplication> BlockConfigurationSnapshot::effectiveBlockedApplications(const QDateTime& now,
                                                                                   const Calendar& calendar) const
{
    if (activation.isPaused(now) || !isBlockingActive(now, calendar))
        return {};
    return applications;
}
