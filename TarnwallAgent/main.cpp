#include "Platform/linux/DevToolsRoute.h"
#include "Platform/linux/ExtensionRoute.h"
#include "Platform/linux/FreedesktopNotifier.h"
#include "Platform/linux/IniUserDefaults.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/ProcProcessTable.h"
#include "Platform/linux/StrictPolicyRoute.h"
#include "Shared/ActivationRules.h"
#include "Shared/UserDefaultsKeys.h"
#include "TarnwallAgent/AgentProgram.h"
#include "Shared/Strict/StrictClient.h"

#include <algorithm>
#include <cmath>

#include <signal.h>

namespace {
// Tells of browsers no route reaches on the desktop and closes them with SIGTERM. It looks at
// the engine's own workspace: one look at the processes serves both.
std::unique_ptr<UnreachableBrowserWatch> browserWatch(const TarnwallAgent::Dependencies& dependencies)
{
    UnreachableBrowserWatch::Dependencies watch;
    watch.workspace = dependencies.engine.platform.workspace;
    StrictPolicyRoute::Dependencies strict;
    strict.holding = [link = dependencies.strictMode.get()] { return link->holds(); };
    strict.clock = dependencies.engine.clock;
    strict.bootClock = dependencies.bootClock;
    watch.routes = {std::make_shared<DevToolsRoute>(), std::make_shared<ExtensionRoute>(),
                    std::make_shared<StrictPolicyRoute>(std::move(strict))};
    watch.notifier = std::make_shared<FreedesktopNotifier>();
    watch.terminate = [](qint64 processIdentifier) {
        return ::kill(pid_t(processIdentifier), SIGTERM) == 0;
    };
    return std::make_unique<UnreachableBrowserWatch>(std::move(watch));
}
} // namespace

int main(int argc, char* argv[])
{
    // The one place the agent's real desktop services are chosen.
    return AgentProgram::run(argc, argv, [](TarnwallAgent::Dependencies& dependencies) {
        const std::optional<qint64> processTree = LinuxPlatform::processTreeUnderTest();
        dependencies.engine.platform = LinuxPlatform::blockerPlatform(processTree);
        // Read every second: the file's path is found once.
        const auto defaults = std::make_shared<const IniUserDefaults>();
        dependencies.unlockDelaySeconds = [defaults] {
            // The settings sheet offers 0 to 2 hours; anything else is a hand edit.
            const std::optional<double> hours = defaults->number(UserDefaultsKeys::CancelUnlockDelayHours);
            if (!hours || !std::isfinite(*hours))
                return qint64(0);
            return qint64(
                std::llround(std::clamp(*hours, 0.0, ActivationRules::kMaximumCancelDelayHours) * 3600));
        };
        dependencies.engine.processes = std::make_shared<ProcProcessTable>();
        dependencies.engine.notifier = std::make_shared<FreedesktopNotifier>();
        dependencies.strictMode = std::make_unique<StrictModeLink>(
            [client = StrictClient()](const StrictProtocol::Request& request) { return client.exchange(request); });
        // The link outlives the watch: both belong to the agent, which asks them in turn.
        dependencies.engine.browserWatch = browserWatch(dependencies);
        dependencies.closesOutsideLocks = [defaults] {
            const std::optional<double> value =
                defaults->number(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks);
            return !value || *value != 0;
        };
    });
}
