#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One run of the service manager's tool.
struct ToolInvocation
{
    QStringList arguments;
    // A non-zero status is expected and not reported.
    bool allowFailure = false;
};

// Everything one service manager needs to keep the agent running for the user: the file that
// describes the service, and the tool runs that (re)register and restart it.
struct AgentServiceDefinition
{
    QString serviceFilePath;
    QByteArray serviceFile;
    // A folder of ours that must exist before the service starts (its log folder); may be empty.
    QString privateFolder;
    // How reports call the tool, and where it is.
    QString toolName;
    QString toolPath;
    // All of them run, in order, whatever the earlier ones returned.
    QList<ToolInvocation> registration;
    // Asks whether the service manager answers at all; a non-zero status means there is none
    // for this user, and the agent is run on its own instead. Unset: always assumed present.
    std::optional<QStringList> probe;
};
