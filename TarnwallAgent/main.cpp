#include "AgentProgram.h"
#include "Platform/linux/LinuxPlatform.h"

int main(int argc, char* argv[])
{
    // The one place the agent's real desktop services are chosen.
    return AgentProgram::run(argc, argv, &LinuxPlatform::blockerPlatform);
}
