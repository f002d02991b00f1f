/*
 * Builds ConfigurationEdit callbacks that change the blocked-application list in a snapshot, each
 * returning false when it changes nothing. adding refuses a second entry with the same desktop
 * file id; removing first asks mayRemove, which allows removal only while no duration lock and no
 * active schedule are in force at `now`.
 */
#include "ApplicationListEdit.h"

#include <algorithm>

bool ApplicationListEdit::contains(const BlockConfigurationSnapshot& snapshot, const QString& desktopFileID)
{
    return std::any_of(snapshot.applications.cbegin(), snapshot.applications.cend(),
                       [&desktopFileID](const BlockedApplication& application) {
                           return application.desktopFileID == desktopFileID;
                       });
}

bool ApplicationListEdit::mayRemove(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                                    const Calendar& calendar)
{
    const OptionalInstant& lockedUntil = snapshot.activation.lockedUntil;
    // A lockedUntil equal to `now` no longer blocks removal; only a later instant does.
    return !(lockedUntil && *lockedUntil > now) && !snapshot.activeSchedule(now, calendar);
}

ConfigurationEdit ApplicationListEdit::adding(BlockedApplication application)
{
    return [application = std::move(application)](BlockConfigurationSnapshot& snapshot) {
        if (contains(snapshot, application.desktopFileID))
            return false;
        snapshot.applications.append(application);
        snapshot.activation.updatedAt = application.createdAt;
        return true;
    };
}

ConfigurationEdit ApplicationListEdit::removing(std::function<bool(const BlockedApplication&)> which,
                                                QDateTime now, Calendar calendar, QDateTime instant)
{
    // now, calendar and instant are fixed when the edit is built; the check and updatedAt use them
    // whenever the edit runs.
    return [which = std::move(which), now = std::move(now), calendar = std::move(calendar),
            instant = std::move(instant)](BlockConfigurationSnapshot& snapshot) {
        if (!mayRemove(snapshot, now, calendar))
            return false;
        if (snapshot.applications.removeIf(which) == 0)
            return false;
        snapshot.activation.updatedAt = instant;
        return true;
    };
}
