#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// The real TarnwallAgent program, with its configuration and state folders in a test's
// temporary home and the engine's debug lines switched on.
class AgentProcess
{
public:
    ~AgentProcess();

    // Waits for the agent's "started" diagnostic line. Debug lines cost time of their own, so
    // measurements leave them off.
    Result<void> start(const QString& executable, const QString& configHome, const QString& stateHome,
                       bool writesDebugLines = true);
    // Ends the agent by its process id.
    void stop();

    qint64 processId() const { return m_process.processId(); }
    // Standard output and error so far.
    QByteArray output();

private:
    QProcess m_process;
    QByteArray m_output;
};
