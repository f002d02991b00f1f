#pragma once

#include "Shared/ActivationState.h"
#include "Shared/BlockedSite.h"

#include <QList>
#include <QString>

// One lock a user handed to the strict-mode service: the sites it keeps blocked, and its end
// and requested release as a lock's activation state (lockedUntil, pendingUnlockUntil), so the
// lock guard's own rules decide whether it is still in force.
struct StrictHold
{
    quint32 uid = 0;
    // The user's own name for it: "lock" for the duration lock, "schedule:<id>" for a window.
    QString key;
    QList<BlockedSite> sites;
    ActivationState activation;
    // The wait before a release, as it was when the hold began; later requests cannot change it.
    qint64 cancelDelaySeconds = 0;

    friend bool operator==(const StrictHold&, const StrictHold&) = default;
};
