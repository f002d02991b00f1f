#pragma once

#include "Platform/BlockerPlatform.h"

#include <functional>

namespace AgentProgram {
// The agent program from start to end: one agent per user (a second one says which process
// runs and ends with status 0, so a service manager does not start it again), then the real
// store, log, clock, calendar and standard output around the blocker, on `platform`, which is
// only called once this process is the one agent.
int run(int argc, char* argv[], const std::function<BlockerPlatform()>& platform);
} // namespace AgentProgram
