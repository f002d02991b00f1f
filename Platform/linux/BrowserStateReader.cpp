/*
 * Builds one state for each catalogued browser from four sources: native hosts announced in the
 * presence folder, the user's own processes under the proc root, the files a setup leaves, and the
 * programs on PATH. readAll gathers hosts and processes once. For each browser it then picks the
 * first connection that holds, in a fixed order: not installed, extension removed, through the
 * extension, through a debugging switch, running, not running. Sources holds every path and the
 * PATH check, so a test can point the reader at folders of its own.
 */
#include "BrowserStateReader.h"

#include "Browsers/ExtensionIdentity.h"
#include "Platform/linux/BrowserInstance.h"
#include "Platform/linux/ProcFiles.h"
#include "Shared/BrowserCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <unistd.h>

namespace {
// A profile's preferences are a few hundred kilobytes; a larger file is not read.
constexpr qint64 kMaxPreferencesBytes = 16 * 1024 * 1024;

// Missing objects and arrays read as empty, so a file that fails to open, is too large or is not
// JSON of this shape gives false.
bool listsRemovedExtension(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPreferencesBytes)
        return false;
    const QJsonObject extensions =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("extensions")).toObject();
    return extensions.value(QStringLiteral("external_uninstalls"))
        .toArray()
        .contains(QJsonValue(ExtensionIdentity::kExtensionId));
}
} // namespace

BrowserStateReader::Sources BrowserStateReader::Sources::system()
{
    Sources sources;
    sources.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    sources.isOnPath = [](const QString& program) {
        return !QStandardPaths::findExecutable(program).isEmpty();
    };
    return sources;
}

BrowserStateReader::BrowserStateReader(Sources sources) : m_sources(std::move(sources)) {}

QList<BrowserState> BrowserStateReader::readAll() const
{
    const QList<HostPresence::Host> running = HostPresence(m_sources.presenceFolder, m_sources.procRoot).running();
    QSet<QString> hosts;
    // What the extension said of private windows, per browser: closed only if every instance
    // that said anything lets it in.
    QHash<QString, bool> privateWindows;
    for (const HostPresence::Host& host : running) {
        hosts.insert(host.browserName);
        // A host that reported nothing is skipped. Reported values are ANDed onto a start of true,
        // so reports of true and then false give false. A browser with no report gets no entry.
        if (host.privateWindowsAllowed)
            privateWindows[host.browserName] = privateWindows.value(host.browserName, true) && *host.privateWindowsAllowed;
    }
    const QList<Process> processes = runningBrowsers();

    QList<BrowserState> states;
    for (const SupportedBrowser& browser : BrowserCatalog::all()) {
        BrowserState state;
        state.browser = browser;
        state.isSetUp = isSetUp(browser);
        bool running = false;
        bool debugging = false;
        for (const Process& process : processes) {
            if (process.browser->name == browser.name) {
                running = true;
                debugging = debugging || process.hasDebuggingSwitch;
            }
        }
        // A running process counts as installed even when none of its launchers is on PATH.
        const bool installed =
            running || std::any_of(browser.launchers.cbegin(), browser.launchers.cend(), m_sources.isOnPath);
        // The order decides which state wins: an extension the user removed outranks a host that
        // still runs, and a host outranks a debugging switch.
        if (!installed)
            state.connection = BrowserState::Connection::NotInstalled;
        else if (state.isSetUp && isExtensionRemoved(browser))
            state.connection = BrowserState::Connection::ExtensionRemoved;
        else if (hosts.contains(browser.name)) {
            state.connection = BrowserState::Connection::ThroughExtension;
            // Set only when some instance reported it; otherwise the field keeps its default.
            if (privateWindows.contains(browser.name))
                state.privateWindowsAllowed = privateWindows.value(browser.name);
        }
        else if (debugging)
            state.connection = BrowserState::Connection::ThroughDebuggingSwitch;
        else
            state.connection =
                running ? BrowserState::Connection::Running : BrowserState::Connection::NotRunning;
        states.append(state);
    }
    return states;
}

QList<BrowserStateReader::Process> BrowserStateReader::runningBrowsers() const
{
    QList<Process> found;
    const QDir proc(m_sources.procRoot);
    const uint user = ::getuid();
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        // Only numeric entries owned by the current user are read, so other users' browsers are
        // never counted.
        if (!isNumber || QFileInfo(proc.filePath(name)).ownerId() != user)
            continue;
        const QStringList arguments =
            BrowserInstance::arguments(ProcFiles::commandLine(m_sources.procRoot, pid));
        if (arguments.isEmpty())
            continue;
        const SupportedBrowser* browser =
            BrowserCatalog::forProcessName(BrowserInstance::programName(arguments));
        // Only the browser's own process counts, not its helpers.
        if (!browser || BrowserInstance::isHelperProcess(arguments))
            continue;
        // Either prefix counts, with a value such as --remote-debugging-port=9222 or with none.
        const bool debugging = std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& argument) {
            return argument.startsWith(QStringLiteral("--remote-debugging-port")) ||
                   argument.startsWith(QStringLiteral("--remote-debugging-pipe"));
        });
        found.append({browser, debugging});
    }
    return found;
}

bool BrowserStateReader::isSetUp(const SupportedBrowser& browser) const
{
    // For the Chromium family the connector decides, working from the user's config home.
    if (browser.family == SupportedBrowser::Family::Chromium)
        return BrowserConnector(m_sources.configHome, {}).isConnected(browser);
    // Firefox's system part: the extension in the application's system folder and the host's
    // system-wide manifest.
    const QString root = m_sources.systemRoot;
    return QFileInfo(root +
                     QStringLiteral("/usr/share/mozilla/extensions/"
                                    "{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/") +
                     ExtensionIdentity::kFirefoxExtensionId + QStringLiteral(".xpi"))
               .isFile() &&
           QFileInfo(root + QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/") +
                     ExtensionIdentity::kHostName + QStringLiteral(".json"))
               .isFile();
}

bool BrowserStateReader::isExtensionRemoved(const SupportedBrowser& browser) const
{
    if (browser.family == SupportedBrowser::Family::Firefox)
        return false;
    // Only the Default profile is checked, in both of its preference files; the Firefox family
    // returns false above.
    const QString profile =
        BrowserConnector(m_sources.configHome, {}).browserFolder(browser) + QStringLiteral("/Default/");
    return listsRemovedExtension(profile + QStringLiteral("Preferences")) ||
           listsRemovedExtension(profile + QStringLiteral("Secure Preferences"));
}
