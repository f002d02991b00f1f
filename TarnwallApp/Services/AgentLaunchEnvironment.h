#pragma once

#include <QString>

// Where the agent's service files go and which agent they start, gathered once so that tests
// can point everything at a temporary folder.
struct AgentLaunchEnvironment
{
    // The user's home folder (launchd's files live under "Library").
    QString homeFolder;
    // $XDG_CONFIG_HOME, default ~/.config (systemd's user units live under "systemd/user").
    QString configHome;
    // $XDG_STATE_HOME/tarnwall, the folder of the agent's output logs under systemd.
    QString stateFolder;
    // The real user id of this process.
    uint userId = 0;
    // The agent program to register; it may be missing.
    QString agentExecutable;
    // The agent's one-agent lock, which tells whether one runs.
    QString agentLockPath;

    // This process's user and folders, and the agent beside the running application.
    static AgentLaunchEnvironment current();
};
