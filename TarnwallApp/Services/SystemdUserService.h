#pragma once

#include "AgentLaunchEnvironment.h"
#include "AgentServiceDefinition.h"
#include "Shared/Result.h"

// The agent as a systemd user service: a unit in $XDG_CONFIG_HOME/systemd/user, enabled for the
// user's default target and restarted with `systemctl --user`.
namespace SystemdUserService {
// The launchd label with ".service".
QString unitName();
QString unitPath(const AgentLaunchEnvironment& environment);
// The unit file; fails for a path that a unit file cannot carry.
Result<QByteArray> unitFile(const AgentLaunchEnvironment& environment);
Result<AgentServiceDefinition> definition(const AgentLaunchEnvironment& environment);
} // namespace SystemdUserService
