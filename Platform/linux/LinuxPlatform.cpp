#include "LinuxPlatform.h"

#include "LinuxAccessibilityTree.h"
#include "ProcWorkspace.h"
#include "UnavailableScriptHost.h"

BlockerPlatform LinuxPlatform::blockerPlatform()
{
    return BlockerPlatform{std::make_shared<ProcWorkspace>(), std::make_shared<LinuxAccessibilityTree>(),
                           std::make_shared<UnavailableScriptHost>()};
}
