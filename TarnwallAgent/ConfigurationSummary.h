#pragma once

#include "Shared/BlockConfigurationSnapshot.h"

// The one-line summary the agent prints whenever the configuration in force changes:
// "enabled=…, active=…, paused=…, lockedUntil=…, pausedUntil=…, pendingUnlockUntil=…,
// rules=N: a.com, b.com" with instants in UTC to the second and "无" for an absent one.
//
// The agent asks for it every second. The text is rebuilt only when something it shows
// changed, and the sorted rule names only when the rules in force are a different list, so a
// large block list costs nothing while the configuration stays as it is.
class ConfigurationSummary
{
public:
    const QString& build(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                         const Calendar& calendar);

private:
    struct Shown
    {
        bool isEnabled = false;
        bool isBlockingActive = false;
        bool isPaused = false;
        OptionalInstant lockedUntil;
        OptionalInstant pausedUntil;
        OptionalInstant pendingUnlockUntil;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    std::optional<Shown> m_shown;
    // Held so that its storage stays alive: the same storage then means the same rules.
    QList<BlockedSite> m_rules;
    QString m_names;
    QString m_text;
};
