/*
 * Fills an `AgentLaunchEnvironment` from the running process: the home, configuration and state
 * folders, the real user id, the agent path that `AgentExecutable` finds, and the agent lock path.
 */
#include "AgentLaunchEnvironment.h"

#include "AgentExecutable.h"
#include "Shared/AgentInstanceLock.h"
#include "Shared/StoragePaths.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

AgentLaunchEnvironment AgentLaunchEnvironment::current()
{
    AgentLaunchEnvironment environment;
    environment.homeFolder = QDir::homePath();
    // The configuration folder is <config home>/tarnwall, after the XDG rules.
    environment.configHome = QDir::cleanPath(StoragePaths::configurationFolder() + QStringLiteral("/.."));
    environment.stateFolder = StoragePaths::stateFolder();
    environment.userId = uint(::getuid());
    environment.agentExecutable = AgentExecutable::locate(QCoreApplication::applicationDirPath());
    environment.agentLockPath = AgentInstanceLock::defaultFilePath();
    return environment;
}
