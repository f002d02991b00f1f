#pragma once

#include "BlockConfigurationSnapshot.h"
#include "ClockJump.h"

// What the agent holds the stored configuration to: the configuration it last accepted, the
// wait before a requested unlock that was in force when the lock began, and the clocks read
// when the record was written, so that an agent restarted within the same boot can still tell
// that the wall clock moved in between.
struct GuardRecord
{
    BlockConfigurationSnapshot guarded;
    qint64 unlockDelaySeconds = 0;
    ClockReading reading;

    friend bool operator==(const GuardRecord&, const GuardRecord&) = default;
};
