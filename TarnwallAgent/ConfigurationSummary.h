#pragma once

#include "Shared/BlockConfigurationSnapshot.h"

// The one-line summary the agent prints whenever the configuration in force changes:
// "enabled=…, active=…, paused=…, lockedUntil=…, pausedUntil=…, pendingUnlockUntil=…,
// rules=N: a.com, b.com" with instants in UTC to the second and "无" for an absent one.
namespace ConfigurationSummary {
QString build(const BlockConfigurationSnapshot& snapshot, const QDateTime& now, const Calendar& calendar);
} // namespace ConfigurationSummary
