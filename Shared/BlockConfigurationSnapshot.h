#pragma once

#include "ActivationState.h"
#include "BlockedApplication.h"
#include "BlockedSite.h"
#include "Calendar.h"
#include "Preset.h"
#include "ScheduleWindow.h"

#include <QList>

#include <optional>

// Everything the user configures, saved and loaded whole.
struct BlockConfigurationSnapshot
{
    QList<BlockedSite> sites;
    QList<BlockedApplication> applications;
    QList<Preset> presets;
    QList<ScheduleWindow> schedules;
    ActivationState activation;

    // What a new user starts with: a few example sites, nothing switched on.
    static BlockConfigurationSnapshot sample();

    // The first enabled window, in stored order, whose span contains now.
    std::optional<ScheduleWindow> activeSchedule(const QDateTime& now, const Calendar& calendar) const;
    // Switched on, or a lock in force, or a schedule in force. A pause leaves this as it is.
    bool isBlockingActive(const QDateTime& now, const Calendar& calendar) const;
    // The rules to enforce: none during a pause or while blocking is not active, otherwise every
    // site in stored order.
    QList<BlockedSite> effectiveBlockedSites(const QDateTime& now, const Calendar& calendar) const;
    // The applications to close, under the same condition as the sites.
    QList<BlockedApplication> effectiveBlockedApplications(const QDateTime& now, const Calendar& calendar) const;

    friend bool operator==(const BlockConfigurationSnapshot&, const BlockConfigurationSnapshot&) = default;
};

namespace ScheduleSpan {
// Whether the window, taken on its own, covers the instant (ignores isEnabled).
bool contains(const ScheduleWindow& window, const QDateTime& now, const Calendar& calendar);
// The end of the window's span that covers the instant; none when no span covers it.
std::optional<QDateTime> endAt(const ScheduleWindow& window, const QDateTime& now, const Calendar& calendar);
} // namespace ScheduleSpan
