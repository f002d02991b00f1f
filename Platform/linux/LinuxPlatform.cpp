#include "LinuxPlatform.h"

#include "DevToolsBrowserAutomation.h"
#include "LinuxAccessibilityTree.h"
#include "Platform/ScriptShapeHost.h"
#include "ProcWorkspace.h"
#include "X11ActiveWindow.h"

BlockerPlatform LinuxPlatform::blockerPlatform()
{
    auto workspace =
        std::make_shared<ProcWorkspace>(QStringLiteral("/proc"), std::make_shared<X11ActiveWindow>());
    auto browsers = std::make_shared<DevToolsBrowserAutomation>(workspace);
    return BlockerPlatform{workspace, std::make_shared<LinuxAccessibilityTree>(),
                           std::make_shared<ScriptShapeHost>(browsers), browsers};
}
