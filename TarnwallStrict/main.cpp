/*
 * Starts the strict-mode service from the command line. It builds the service from a state file, a
 * policy root, the system's wall and boot clocks and a socket path. With `--clear` it ends every
 * hold, removes the policies and exits without listening. Otherwise it starts the service and runs
 * the event loop.
 */
#include "PolicyEnforcer.h"
#include "StrictLogging.h"
#include "Shared/Strict/StrictProtocol.h"
#include "StrictService.h"
#include "StrictStateStore.h"
#include "Shared/LogText.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarnwallStrict"));
    LogText::escapeLogMessages();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarnwall 严格模式服务"));
    const QCommandLineOption clear(QStringLiteral("clear"), QStringLiteral("结束所有保持，移除所有策略后退出"));
    // Other folders serve tests, which must not touch the computer's browsers.
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("策略文件的根文件夹"), QStringLiteral("folder"),
                                  QString());
    // The state file's default location, used unless `--state` is given.
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("状态文件"), QStringLiteral("file"),
                                   QStringLiteral("/var/lib/tarnwall-strict/state.json"));
    const QCommandLineOption socket(QStringLiteral("socket"), QStringLiteral("套接字"), QStringLiteral("path"),
                                    QString::fromLatin1(StrictProtocol::kSocketPath));
    parser.addOptions({clear, root, state, socket});
    parser.addHelpOption();
    // Handles `--help` and stops at options it does not know before anything is built.
    parser.process(application);

    StrictService::Dependencies dependencies;
    dependencies.store = std::make_unique<StrictStateStore>(parser.value(state));
    // An empty root, the default, makes the enforcer write to the system's own policy folders.
    dependencies.enforcer = std::make_unique<PolicyEnforcer>(parser.value(root));
    dependencies.clock = std::make_shared<SystemClock>();
    dependencies.bootClock = std::make_shared<SystemBootClock>();
    dependencies.socketPath = parser.value(socket);
    StrictService service(std::move(dependencies));

    // `--clear` never calls `start`: the state is read fresh by `clearAll`, and no socket is
    // opened.
    if (parser.isSet(clear)) {
        const Result<void> cleared = service.clearAll();
        if (!cleared)
            qCCritical(lcStrict).noquote() << cleared.error();
        // Exits with 0 when everything was cleared and saved, and 1 otherwise.
        return cleared ? 0 : 1;
    }
    // A failed start exits with 1 before the event loop, so the service never runs without its
    // saved holds.
    if (const Result<void> started = service.start(); !started) {
        qCCritical(lcStrict).noquote() << started.error();
        return 1;
    }
    return QCoreApplication::exec();
}
