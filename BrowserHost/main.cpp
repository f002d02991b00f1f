#include "BrowserHost.h"
#include "Browsers/ExtensionIdentity.h"
#include "HostLogging.h"
#include "Platform/linux/BrowserInstance.h"
#include "Platform/linux/HostPresence.h"
#include "Platform/linux/LinuxAccessibilityTree.h"
#include "Platform/linux/ProcFiles.h"
#include "Shared/BrowserCatalog.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/LogText.h"
#include "Shared/PlainEventLoop.h"
#include "Shared/SystemCalendar.h"
#include "StandardStreams.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>

#include <unistd.h>

namespace {
// The browser is the process that started the host, or the main process of the helper that did.
HostPresence::Host startingBrowser(const SupportedBrowser*& browser)
{
    const QString proc = QStringLiteral("/proc");
    HostPresence::Host host;
    host.browserProcess = BrowserInstance::mainProcess(proc, ::getppid()).value_or(::getppid());
    const QStringList arguments = ProcFiles::commandLine(proc, host.browserProcess);
    browser = BrowserCatalog::anyForProcessName(BrowserInstance::programName(arguments));
    // Only a supported browser loads the extension; a name not in the table (a renamed
    // program) is served as the first one.
    host.browserName = (browser ? *browser : BrowserCatalog::all().first()).name;
    host.profileFolder = BrowserInstance::profileFolder(arguments);
    return host;
}
} // namespace

int main(int argc, char* argv[])
{
    const bool plainLoop = PlainEventLoop::request();
    QCoreApplication application(argc, argv);
    PlainEventLoop::settle(plainLoop);
    QCoreApplication::setApplicationName(QStringLiteral("TarnwallBrowserHost"));
    InterfaceLanguage::installForSystem();
    // Addresses come from web pages: none may start a line of its own in the browser's log.
    LogText::escapeLogMessages();
    // A browser that went away is noticed as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);

    // Only Tarnwall's extension is served.
    if (!ExtensionIdentity::startedForExtension(QCoreApplication::arguments())) {
        qCCritical(lcBrowserHost).noquote() << QStringLiteral("不是由 Tarnwall 扩展启动的，退出");
        return 2;
    }

    const SupportedBrowser* browser = nullptr;
    const HostPresence::Host started = startingBrowser(browser);
    const SupportedBrowser& served = browser ? *browser : BrowserCatalog::all().first();
    HostPresence presence;
    if (const Result<void> announced = presence.announce(started); !announced)
        qCWarning(lcBrowserHost).noquote() << QStringLiteral("无法登记连接状态：") + announced.error();

    StandardStreams streams;
    ExtensionSession session(&StandardStreams::write);
    BrowserHost::Dependencies dependencies;
    dependencies.engine.platform.accessibility = std::make_shared<LinuxAccessibilityTree>();
    dependencies.engine.activityLogStore = std::make_unique<ActivityLogStore>();
    dependencies.engine.clock = std::make_shared<SystemClock>();
    dependencies.store = std::make_unique<ConfigurationStore>();
    // Asked at every look at the rules, four times a second: the zone's files are read every
    // ten seconds at most.
    dependencies.calendar = [system = std::make_shared<SystemCalendar>()] { return system->current(); };
    dependencies.browser =
        RunningApplication{served.bundleIdentifier, served.displayName, started.browserProcess};
    BrowserHost host(std::move(dependencies), &session);

    QObject::connect(&streams, &StandardStreams::received, &session, &ExtensionSession::receive);
    QObject::connect(&streams, &StandardStreams::closed, &session, &ExtensionSession::finish);
    QObject::connect(&session, &ExtensionSession::failed, &application, [](const QString& reason) {
        qCCritical(lcBrowserHost).noquote() << QStringLiteral("与扩展的连接出错，退出：") + reason;
        QCoreApplication::exit(1);
    });
    QObject::connect(&session, &ExtensionSession::finished, &application, [] { QCoreApplication::exit(0); });
    // Kept beside the announcement, where the settings and tarnwallctl read which doors are open.
    QObject::connect(&session, &ExtensionSession::privateWindowsReported, &application, [&presence](bool allowed) {
        if (const Result<void> written = presence.setPrivateWindowsAllowed(allowed); !written)
            qCWarning(lcBrowserHost).noquote() << QStringLiteral("无法登记连接状态：") + written.error();
    });

    host.start();
    return QCoreApplication::exec();
}
