#pragma once

#include "TarnwallAgent.h"

#include <functional>

namespace AgentProgram {
// The agent program from start to end: one agent per user (a second one says which process
// runs and ends with status 0, so a service manager does not start it again), then the real
// store, log, clocks, calendar, guard record and standard output around what `desktop` adds
// (the blocker and the desktop's own services), which is only called once this process is the
// one agent.
int run(int argc, char* argv[], const std::function<void(TarnwallAgent::Dependencies&)>& desktop);
} // namespace AgentProgram
