/*
 * Builds the Linux services from /proc and the X11 active window. It also reads from the
 * environment the process tree a test is limited to.
 */
#include "LinuxPlatform.h"

#include "DevToolsBrowserAutomation.h"
#include "LinuxAccessibilityTree.h"
#include "ProcWorkspace.h"
#include "X11ActiveWindow.h"

BlockerPlatform LinuxPlatform::blockerPlatform(std::optional<qint64> onlyDescendantsOf)
{
    auto workspace =
        std::make_shared<ProcWorkspace>(QStringLiteral("/proc"), std::make_shared<X11ActiveWindow>());
    if (onlyDescendantsOf)
        workspace->limitToDescendantsOf(*onlyDescendantsOf);
    // One automation object fills both browser slots, and it shares the workspace, so the
    // descendant limit set above applies to it too.
    auto browsers = std::make_shared<DevToolsBrowserAutomation>(workspace);
    return BlockerPlatform{workspace, std::make_shared<LinuxAccessibilityTree>(), browsers, browsers};
}

std::optional<qint64> LinuxPlatform::processTreeUnderTest()
{
    bool isNumber = false;
    const qint64 ancestor = qEnvironmentVariable("TARNWALL_WATCH_DESCENDANTS_OF").toLongLong(&isNumber);
    // An unset or non-numeric variable, or a value of 0 or 1, means no limit.
    if (!isNumber || ancestor <= 1)
        return std::nullopt;
    return ancestor;
}
