#include "BrowserConnections.h"
#include "Platform/linux/IniUserDefaults.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Shared/AppIdentifier.h"
#include "Shared/StandardOutput.h"
#include "SingleInstance.h"
#include "TarnwallApp.h"
#include "TarnwallApp/Services/AgentLaunchService.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

namespace {
// The real model, settings file, agent installer, browsers and tray.
TarnwallApp::Services systemServices()
{
    TarnwallApp::Services services;
    AppViewModel::Dependencies& model = services.model;
    model.store = std::make_unique<ConfigurationStore>();
    model.activityLogStore = std::make_unique<ActivityLogStore>(AppViewModel::kMaxActivityEntries);
    model.blockerPlatform = LinuxPlatform::blockerPlatform();
    model.clock = std::make_shared<SystemClock>();
    model.calendar = &Calendar::current;
    model.formatShortTime = [](QTime time) {
        return QLocale::system().toString(time, QLocale::ShortFormat);
    };
    model.writeLine = &StandardOutput::write;

    services.userDefaults = std::make_unique<IniUserDefaults>();
    auto agentLaunchService = std::make_shared<AgentLaunchService>(AgentLaunchService::forThisSystem());
    services.installAgent = [agentLaunchService] {
        agentLaunchService->installOrRefreshInBackground();
    };
    services.quit = [] {
        QCoreApplication::quit();
    };
    services.browsers = BrowserConnections::system();
    return services;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwall"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWALL_VERSION));
    QGuiApplication::setDesktopFileName(AppIdentifier);
    QApplication::setWindowIcon(SymbolIcons::applicationIcon());
    Theme::applyApplicationLook(application);

    SingleInstance instance;
    if (!instance.claim()) {
        if (instance.activateRunningInstance())
            return 0;
        std::fputs("Tarnwall is already running but did not answer.\n", stderr);
        return 1;
    }

    TarnwallApp tarnwall(systemServices());
    QObject::connect(&instance, &SingleInstance::activationRequested, &tarnwall,
                     &TarnwallApp::showMainWindow);
    tarnwall.start();
    return application.exec();
}
