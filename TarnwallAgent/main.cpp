#include "Platform/linux/LinuxPlatform.h"
#include "Shared/StandardOutput.h"
#include "TarnwallAgent.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarnwallAgent"));

    // The real store, log, desktop, clock, calendar and standard output.
    TarnwallAgent::Dependencies dependencies;
    dependencies.store = std::make_unique<ConfigurationStore>();
    dependencies.activityLogStore = std::make_unique<ActivityLogStore>(ActivityLogStore::kDefaultMaxEntries);
    dependencies.blocker = std::make_unique<AccessibilityBlocker>(LinuxPlatform::blockerPlatform());
    dependencies.clock = std::make_shared<SystemClock>();
    dependencies.calendar = &Calendar::current;
    dependencies.writeLine = &StandardOutput::write;

    TarnwallAgent agent(std::move(dependencies));
    agent.start();
    // No shutdown path: the service manager restarts the agent whenever it ends.
    return QCoreApplication::exec();
}
