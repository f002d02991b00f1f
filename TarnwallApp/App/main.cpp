/*
 * Starts the desktop application. It first sets application-wide name, escaping of log messages,
 * language, version, desktop file name, icon and look. Then it makes sure only one instance runs.
 * After that it builds TarnwallApp from the real services and enters the event loop.
 * systemServices puts together the view model's stores, platform, clock, calendar, process table,
 * notifier and unreachable-browser watch. It also adds the callbacks the app uses to install the
 * agent, read its status, quit, and read, connect or prepare browsers. The single-instance check
 * comes before any services are built, so a second launch only asks the first to show its window.
 */
#include "Browsers/BrowserConnector.h"
#include "Browsers/FirefoxSystemSetup.h"
#include "Platform/linux/BrowserStateReader.h"
#include "Platform/linux/DevToolsRoute.h"
#include "Platform/linux/ExtensionRoute.h"
#include "Platform/linux/FreedesktopNotifier.h"
#include "Platform/linux/IniUserDefaults.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/ProcProcessTable.h"
#include "Shared/AgentInstanceLock.h"
#include "Shared/AppIdentifier.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/LogText.h"
#include "Shared/StandardOutput.h"
#include "Shared/Strict/StrictProtocol.h"
#include "Shared/SystemCalendar.h"
#include "SingleInstance.h"
#include "TarnwallApp.h"
#include "TarnwallApp/Services/AgentLaunchService.h"
#include "TarnwallApp/Services/AgentStatus.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QApplication>
#include <QLocale>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {
// The real model, settings file, agent installer and tray.
TarnwallApp::Services systemServices()
{
    TarnwallApp::Services services;
    AppViewModel::Dependencies& model = services.model;
    model.store = std::make_unique<ConfigurationStore>();
    // The activity log store is sized by the view model's own entry limit.
    model.engine.activityLogStore = std::make_unique<ActivityLogStore>(AppViewModel::kMaxActivityEntries);
    model.lastGood = std::make_unique<LastGoodConfiguration>();
    model.engine.platform = LinuxPlatform::blockerPlatform(LinuxPlatform::processTreeUnderTest());
    model.engine.clock = std::make_shared<SystemClock>();
    // Asked several times a second: the zone's files are read every ten seconds at most.
    model.calendar = [system = std::make_shared<SystemCalendar>()] { return system->current(); };
    model.engine.processes = std::make_shared<ProcProcessTable>();
    model.engine.notifier = std::make_shared<FreedesktopNotifier>();
    UnreachableBrowserWatch::Dependencies watch;
    // The engine's own workspace: one look at the processes serves both.
    watch.workspace = model.engine.platform.workspace;
    watch.routes = {std::make_shared<DevToolsRoute>(), std::make_shared<ExtensionRoute>()};
    model.engine.browserWatch = std::make_unique<UnreachableBrowserWatch>(std::move(watch));
    model.formatShortTime = [](QTime time) {
        return QLocale::system().toString(time, QLocale::ShortFormat);
    };
    model.writeLine = &StandardOutput::write;

    services.userDefaults = std::make_unique<IniUserDefaults>();
    // Held by shared pointer so that the installAgent callback's copy keeps the service alive for
    // as long as the callback exists.
    auto agentLaunchService = std::make_shared<AgentLaunchService>(AgentLaunchService::forThisSystem());
    services.installAgent = [agentLaunchService] {
        agentLaunchService->installOrRefreshInBackground();
    };
    // The lock file path is resolved once here, while each call reads the agent's status afresh.
    services.agentStatus = [lockPath = AgentInstanceLock::defaultFilePath()] {
        return AgentStatus::read(lockPath).text();
    };
    services.quit = [] {
        QCoreApplication::quit();
    };
    // GNOME, for one, shows no tray icons without an extension.
    services.hasSystemTray = QSystemTrayIcon::isSystemTrayAvailable();
    // Only the socket path is handed on; the app connects through it when strict mode is used.
    services.strictModeSocket = QString::fromLatin1(StrictProtocol::kSocketPath);
    const BrowserStateReader::Sources browsers = BrowserStateReader::Sources::system();
    const BrowserConnector connector(browsers.configHome,
                                     ExtensionFiles::locate(QCoreApplication::applicationDirPath()));
    // The reader and connector are captured by value, so each callback owns its copy and does not
    // depend on this function's locals.
    services.browsers = BrowserConnections{
        [reader = BrowserStateReader(browsers)] { return reader.readAll(); },
        [connector](const SupportedBrowser& browser) { return connector.connect(browser); },
        [](const QString& stagingFolder) {
            return FirefoxSystemSetup::prepare(
                FirefoxSystemSetup::Files::locate(QCoreApplication::applicationDirPath()), stagingFolder);
        }};
    return services;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwall"));
    LogText::escapeLogMessages();
    InterfaceLanguage::installForSystem();
    QApplication::setApplicationVersion(QStringLiteral(TARNWALL_VERSION));
    QGuiApplication::setDesktopFileName(AppIdentifier);
    QApplication::setWindowIcon(SymbolIcons::applicationIcon());
    Theme::applyApplicationLook(application);

    SingleInstance instance;
    // A failed claim means another instance holds it. That instance is asked to come forward and
    // this process exits with 0. If it does not answer, this process exits with 1 and a message on
    // stderr.
    if (!instance.claim()) {
        if (instance.activateRunningInstance())
            return 0;
        std::fputs("Tarnwall is already running but did not answer.\n", stderr);
        return 1;
    }

    TarnwallApp tarnwall(systemServices());
    // Later launches arrive here as activation requests and raise this instance's main window.
    QObject::connect(&instance, &SingleInstance::activationRequested, &tarnwall,
                     &TarnwallApp::showMainWindow);
    tarnwall.start();
    return application.exec();
}
