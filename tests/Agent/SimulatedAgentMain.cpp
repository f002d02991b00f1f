// The agent program as it ships, on a simulated desktop with no browsers: tests run it as a
// real process without acting on any browser of the machine.
#include "TarnwallAgent/AgentProgram.h"
#include "tests/support/SimulatedDesktop.h"

int main(int argc, char* argv[])
{
    SimulatedDesktop desktop;
    return AgentProgram::run(argc, argv, [&desktop](TarnwallAgent::Dependencies& dependencies) {
        dependencies.engine.platform = desktop.blockerPlatform();
    });
}
