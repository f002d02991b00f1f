#include "Browsers/ExtensionRoute.h"
#include "Platform/linux/DevToolsRoute.h"
#include "Platform/linux/FreedesktopNotifier.h"
#include "Platform/linux/IniUserDefaults.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/ProcFiles.h"
#include "Platform/linux/ProcWorkspace.h"
#include "Shared/ActivationRules.h"
#include "TarnwallAgent/AgentProgram.h"
#include "TarnwallApp/App/UserDefaultsKeys.h"


#include <algorithm>
#include <cmath>

#include <signal.h>

namespace {
// Whether the process descends from `ancestor`.
bool descendsFrom(qint64 process, qint64 ancestor)
{
    constexpr int kMaxDepth = 64;
    const QString proc = QStringLiteral("/proc");
    std::optional<qint64> current = process;
    for (int depth = 0; current && *current > 1 && depth < kMaxDepth; ++depth) {
        if (*current == ancestor)
            return true;
        current = ProcFiles::parentProcess(proc, *current);
    }
    return false;
}

// Tells of browsers no route reaches on the desktop and closes them with SIGTERM.
std::unique_ptr<UnreachableBrowserWatch> browserWatch()
{
    UnreachableBrowserWatch::Dependencies watch;
    watch.workspace = std::make_shared<ProcWorkspace>();
    watch.routes = {std::make_shared<DevToolsRoute>(), std::make_shared<ExtensionRoute>()};
    watch.notifier = std::make_shared<FreedesktopNotifier>();
    watch.terminate = [](qint64 processIdentifier) {
        return ::kill(pid_t(processIdentifier), SIGTERM) == 0;
    };
    // An agent under test shares the desktop with the user's own browsers: it is told which
    // process tree it may watch, and leaves every other browser alone.
    bool isNumber = false;
    const qint64 ancestor = qEnvironmentVariable("TARNWALL_WATCH_DESCENDANTS_OF").toLongLong(&isNumber);
    if (isNumber && ancestor > 1) {
        watch.watches = [ancestor](const RunningApplication& browser) {
            return descendsFrom(browser.processIdentifier, ancestor);
        };
    }
    return std::make_unique<UnreachableBrowserWatch>(std::move(watch));
}
} // namespace

int main(int argc, char* argv[])
{
    // The one place the agent's real desktop services are chosen.
    return AgentProgram::run(argc, argv, [](TarnwallAgent::Dependencies& dependencies) {
        dependencies.blocker = std::make_unique<AccessibilityBlocker>(LinuxPlatform::blockerPlatform());
        dependencies.unlockDelaySeconds = [] {
            // The settings sheet offers 0 to 2 hours; anything else is a hand edit.
            const std::optional<double> hours =
                IniUserDefaults().number(UserDefaultsKeys::CancelUnlockDelayHours);
            if (!hours || !std::isfinite(*hours))
                return qint64(0);
            return qint64(
                std::llround(std::clamp(*hours, 0.0, ActivationRules::kMaximumCancelDelayHours) * 3600));
        };
        dependencies.browserWatch = browserWatch();
        dependencies.closesOutsideLocks = [] {
            const std::optional<double> value =
                IniUserDefaults().number(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks);
            return !value || *value != 0;
        };
    });
}
