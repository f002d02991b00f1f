#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>

// The real TarnwallAgent program, with its configuration and state folders in a test's
// temporary home and the engine's debug lines switched on. It watches only the browsers this
// test process started: the desktop's other browsers are never told of or closed.
class AgentProcess
{
public:
    ~AgentProcess();

    // Waits for the agent's "started" diagnostic line. Debug lines cost time of their own, so
    // measurements leave them off. The runtime folder, where the one-agent lock lives, is
    // <stateHome>/runtime unless given: agents in one runtime folder are one user's, and only the
    // first of them runs.
    Result<void> start(const QString& executable, const QString& configHome, const QString& stateHome,
                       bool writesDebugLines = true, const QString& runtimeFolder = {});
    // Ends the agent by its process id.
    void stop();
    // An environment variable for the next start.
    void setEnvironment(const QString& name, const QString& value) { m_extraEnvironment.insert(name, value); }

    qint64 processId() const { return m_process.processId(); }
    // Standard output and error so far.
    QByteArray output();

private:
    QProcess m_process;
    QByteArray m_output;
    QHash<QString, QString> m_extraEnvironment;
};
