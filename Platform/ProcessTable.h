#pragma once

#include "Shared/RunningProcess.h"

#include <QList>

// The user's own running processes, and the signals the application blocker sends them.
class ProcessTable
{
public:
    enum class Signal { Terminate, Kill };

    virtual ~ProcessTable() = default;

    // The processes of this user as they are now, without the caller's own process.
    virtual QList<RunningProcess> processes() = 0;
    // Sends the signal if the process is still the one described (same id and start) and
    // belongs to this user; false when it is gone or the signal could not be sent.
    virtual bool send(const RunningProcess& process, Signal signal) = 0;
};
