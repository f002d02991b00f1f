#pragma once

#include "AgentLaunchEnvironment.h"
#include "Shared/Result.h"

#include <QByteArray>
#include <QString>

// The desktop entry in $XDG_CONFIG_HOME/autostart that starts the agent at the next login where
// no systemd user manager keeps it running.
namespace XdgAutostartEntry {
// <config home>/autostart/<label>.desktop.
QString path(const AgentLaunchEnvironment& environment);
// Refused for an agent path with control characters, which an entry's value cannot carry.
Result<QByteArray> contents(const AgentLaunchEnvironment& environment);
} // namespace XdgAutostartEntry
