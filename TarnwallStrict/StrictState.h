#pragma once

#include "PolicyRecord.h"
#include "StrictHold.h"
#include "Shared/ClockJump.h"

#include <QList>

// Everything the strict-mode service keeps across restarts.
struct StrictState
{
    // The users an administrator allowed to hand over holds.
    QList<quint32> allowedUsers;
    QList<StrictHold> holds;
    // Both clocks when the holds' instants were last brought in line with the boot clock, so
    // that a wall clock moved while the service was stopped is still noticed.
    ClockReading reference;
    PolicyRecord policies;

    friend bool operator==(const StrictState&, const StrictState&) = default;
};
