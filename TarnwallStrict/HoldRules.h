#pragma once

#include "StrictState.h"
#include "Shared/Result.h"

#include <QDateTime>

// What the strict-mode service does with the holds users hand it. A hold only ever gets
// stricter: a later end, more sites, a wider site. It ends when its end passes or when a release
// its user asked for falls due after the wait recorded when it began, the same rules the lock
// guard holds a lock to.
namespace HoldRules {
inline constexpr qsizetype kMaximumSitesPerHold = 10000;
inline constexpr qsizetype kMaximumHoldsPerUser = 16;

struct Request
{
    QString key;
    QList<BlockedSite> sites;
    QDateTime end;
    qint64 cancelDelaySeconds = 0;

    friend bool operator==(const Request&, const Request&) = default;
};

bool isAllowed(const StrictState& state, quint32 uid);

// Begins a hold, or makes the user's hold of that key stricter: the later of the two ends, the
// union of the sites. A later end withdraws a requested release, as extending a lock does.
// Refused for users not allowed, an end already past or beyond the longest lock from now.
Result<void> hold(StrictState& state, quint32 uid, const Request& request, const QDateTime& now);

// The user's hold ends once its recorded wait has run, or at its own end if that comes first.
// Asking again never moves the release later. A key with no hold is nothing to release.
Result<void> release(StrictState& state, quint32 uid, const QString& key, const QDateTime& now);

// Drops the holds no longer in force; whether any went.
bool expire(StrictState& state, const QDateTime& now);

// Moves every hold's instants forward by a forward jump of the wall clock since the reference
// reading, so that setting the clock ahead does not shorten a hold; the reference becomes
// `reading` whenever the two cannot be compared or the clock moved. Whether the state changed.
bool followClocks(StrictState& state, const ClockReading& reading);

// The union of every hold's sites, each domain once and as wide as any hold has it, in code-point
// order of the domains.
QList<BlockedSite> sitesInForce(const StrictState& state);

// Administrators' operations. Denying is refused while one of the user's holds runs.
void allow(StrictState& state, quint32 uid);
Result<void> deny(StrictState& state, quint32 uid, const QDateTime& now);
} // namespace HoldRules
