#pragma once

#include "AgentLaunchEnvironment.h"
#include "AgentServiceDefinition.h"
#include "Shared/Result.h"

// The agent as a per-user launchd agent: a property list in ~/Library/LaunchAgents, registered
// in the user's GUI domain with launchctl.
namespace LaunchdAgent {
QString label();
// "gui/<uid>".
QString domain(const AgentLaunchEnvironment& environment);
QString propertyListPath(const AgentLaunchEnvironment& environment);
// The XML property list; fails for a path that XML cannot carry.
Result<QByteArray> propertyList(const AgentLaunchEnvironment& environment);
Result<AgentServiceDefinition> definition(const AgentLaunchEnvironment& environment);
} // namespace LaunchdAgent
