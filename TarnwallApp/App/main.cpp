#include "Shared/AppIdentifier.h"
#include "Shared/LogText.h"
#include "SingleInstance.h"
#include "TarnwallApp.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwall"));
    LogText::escapeLogMessages();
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

    TarnwallApp tarnwall(TarnwallApp::Services::system());
    QObject::connect(&instance, &SingleInstance::activationRequested, &tarnwall,
                     &TarnwallApp::showMainWindow);
    tarnwall.start();
    return application.exec();
}
