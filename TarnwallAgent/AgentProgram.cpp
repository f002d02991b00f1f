/*
 * Starts the agent process. It sets up the Qt application, claims the one-agent lock, builds the
 * real dependencies, lets the caller's desktop hook add to them, and then runs the agent on the
 * event loop. A second agent reports the holder's process and exits with status 0. A lock that
 * cannot be taken is reported, and the agent runs without it.
 */
#include "AgentProgram.h"

#include "Shared/AgentInstanceLock.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/LastGoodConfiguration.h"
#include "Shared/LogText.h"
#include "Shared/PlainEventLoop.h"
#include "Shared/StandardOutput.h"
#include "Shared/SystemCalendar.h"

#include <QCoreApplication>

namespace {
// Writes straight to standard output with the same prefix that TarnwallAgent::writeStdout uses,
// because no agent exists yet to own a writer. Unlike that method, it does not escape the message.
void writeDiagnostic(const QString& message)
{
    StandardOutput::write((QStringLiteral("[TarnwallAgent][diag] ") + message + u'\n').toUtf8());
}
} // namespace

int AgentProgram::run(int argc, char* argv[],
                      const std::function<void(TarnwallAgent::Dependencies&)>& desktop)
{
    // PlainEventLoop::request is called before the application object exists, and settle is called
    // after it with request's answer, so these three lines keep this order.
    const bool plainLoop = PlainEventLoop::request();
    QCoreApplication application(argc, argv);
    PlainEventLoop::settle(plainLoop);
    QCoreApplication::setApplicationName(QStringLiteral("TarnwallAgent"));
    LogText::escapeLogMessages();
    InterfaceLanguage::installForSystem();

    AgentInstanceLock instance;
    switch (instance.claim()) {
    case AgentInstanceLock::Outcome::Claimed:
        break;
    case AgentInstanceLock::Outcome::HeldByAnotherAgent: {
        const auto holder = instance.holder();
        // holder() can be empty; the message then says unknown.
        writeDiagnostic(QStringLiteral("TarnwallAgent is already running (process %1); this one exits")
                            .arg(holder ? QString::number(*holder) : QStringLiteral("unknown")));
        return 0;
    }
    case AgentInstanceLock::Outcome::Failed:
        // Blocking matters more than uniqueness: run without the lock, and say so.
        writeDiagnostic(QStringLiteral("cannot take the one-agent lock (%1); running without it")
                            .arg(instance.errorText()));
        break;
    }

    TarnwallAgent::Dependencies dependencies;
    dependencies.store = std::make_unique<ConfigurationStore>();
    dependencies.engine.activityLogStore =
        std::make_unique<ActivityLogStore>(ActivityLogStore::kDefaultMaxEntries);
    dependencies.lastGood = std::make_unique<LastGoodConfiguration>();
    dependencies.engine.clock = std::make_shared<SystemClock>();
    // Asked several times a second: the zone's files are read every ten seconds at most.
    dependencies.calendar = [system = std::make_shared<SystemCalendar>()] { return system->current(); };
    dependencies.guardStore = std::make_unique<GuardRecordStore>();
    dependencies.bootClock = std::make_shared<SystemBootClock>();
    dependencies.writeLine = &StandardOutput::write;
    // desktop runs after every default is set, so through the reference it can add to those
    // defaults or replace them.
    desktop(dependencies);

    TarnwallAgent agent(std::move(dependencies));
    agent.start();
    // No shutdown path: the service manager restarts the agent whenever it ends.
    return QCoreApplication::exec();
}
