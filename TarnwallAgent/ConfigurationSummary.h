#pragma once

#include "Shared/BlockConfigurationSnapshot.h"

// The one-line summary the agent prints whenever the configuration in force changes:
// "enabled=…, active=…, paused=…, lockedUntil=…, pausedUntil=…, pendingUnlockUntil=…,
// rules=N: a.com, b.com" with instants in UTC to the second and "无" for an absent one.
//
// The sorted list of rule names is kept between calls and rebuilt only when the rules in force
// are a different list, so that a large block list costs nothing on the agent's every-second
// check.
class ConfigurationSummary
{
public:
    QString build(const BlockConfigurationSnapshot& snapshot, const QDateTime& now, const Calendar& calendar);

private:
    const QString& sortedNames(const QList<BlockedSite>& rules);

    // Held so that its storage stays alive: the same storage then means the same rules.
    QList<BlockedSite> m_namedRules;
    QString m_names;
};
