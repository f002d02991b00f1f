/*
 * Finds a browser process's DevTools endpoint from what the proc tree shows of it: its command
 * line, environment, working folder and start time. locate takes the --user-data-dir switch or
 * derives the default profile folder from the executable and its environment, then reads
 * DevToolsActivePort there, setting aside a file older than the process. A parsed file wins;
 * otherwise a fixed non-zero --remote-debugging-port gives a port with no path. Each failure is
 * returned as text naming its cause. The proc root and home folder are constructor arguments, so
 * the lookups can be pointed at another tree.
 */
#include "DevToolsEndpointLocator.h"

#include "Platform/linux/BrowserInstance.h"
#include "Platform/linux/DevToolsActivePort.h"
#include "Platform/linux/ProcFiles.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The browser writes the file after it started; a file older than the process (allowing for
// the boot time's whole seconds) is left over from an earlier run and names a dead port.
constexpr qint64 kStartTimeSlackMs = 2000;

// Maps an executable's file name to its profile folder under the config home.
struct ProfileFolder
{
    const char* executable;
    // Install folders of the browser's other release channels start with this.
    const char* installFolder;
    const char* folder;
    // Whether the channel suffix is capitalised, so an install folder "prefix-beta" gives
    // "folder-Beta" rather than "folder-beta".
    bool capitalisesChannel;
};

constexpr ProfileFolder kProfileFolders[] = {
    {"chromium", "", "chromium", false},
    {"chromium-browser", "", "chromium", false},
    {"chrome", "chrome-", "google-chrome", false},
    {"google-chrome", "chrome-", "google-chrome", false},
    {"msedge", "msedge-", "microsoft-edge", false},
    {"microsoft-edge", "msedge-", "microsoft-edge", false},
    {"brave", "brave-", "BraveSoftware/Brave-Browser", true},
    {"brave-browser", "brave-", "BraveSoftware/Brave-Browser", true},
    {"opera", "", "opera", false},
    {"opera-stable", "", "opera", false},
};

bool isNonZeroPort(const QString& value, quint16* port)
{
    bool isNumber = false;
    const uint number = value.toUInt(&isNumber);
    // Port 0 asks the browser to pick a port, so it names no fixed port and is rejected here like
    // a non-number or anything above 65535.
    if (!isNumber || number == 0 || number > 65535)
        return false;
    *port = static_cast<quint16>(number);
    return true;
}
} // namespace

DevToolsEndpointLocator::DevToolsEndpointLocator(QString procRoot, QString homePath)
    : m_procRoot(std::move(procRoot)), m_homePath(std::move(homePath))
{}

std::optional<QString> DevToolsEndpointLocator::switchValue(const QStringList& arguments, QStringView name)
{
    std::optional<QString> value;
    // Starts at 1 to skip the executable.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--"))
            break;
        QStringView rest(argument);
        if (rest.startsWith(QStringLiteral("--")))
            rest = rest.mid(2);
        else if (rest.startsWith(u'-'))
            rest = rest.mid(1);
        else
            continue;
        // The name must be followed directly by '=', so a bare switch or a longer name sharing the
        // prefix does not match. A later match overwrites an earlier one: {exe,
        // --user-data-dir=/a, -user-data-dir=/b} gives /b.
        if (rest.startsWith(name) && rest.mid(name.size()).startsWith(u'='))
            value = rest.mid(name.size() + 1).toString();
    }
    return value;
}

QString DevToolsEndpointLocator::defaultUserDataFolder(const QString& executablePath,
                                                       const QHash<QString, QString>& environment,
                                                       const QString& homePath)
{
    // The browsers' own rule: CHROME_CONFIG_HOME, else XDG_CONFIG_HOME, else ~/.config.
    QString configHome = environment.value(QStringLiteral("CHROME_CONFIG_HOME"));
    // An empty or relative value counts as unset and falls through to the next choice.
    if (!QDir::isAbsolutePath(configHome))
        configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!QDir::isAbsolutePath(configHome)) {
        // HOME comes from the browser process's environment; homePath is used when it is missing
        // or relative.
        const QString home = environment.value(QStringLiteral("HOME"), homePath);
        configHome = (QDir::isAbsolutePath(home) ? home : homePath) + QStringLiteral("/.config");
    }

    const QFileInfo executable(executablePath);
    const QString name = executable.fileName();
    const QString installFolder = executable.dir().dirName();
    for (const ProfileFolder& profile : kProfileFolders) {
        if (name != QLatin1String(profile.executable))
            continue;
        QString folder = QLatin1String(profile.folder);
        // /opt/google/chrome-beta/chrome keeps its profile in google-chrome-beta, and so on.
        const QLatin1String channelPrefix(profile.installFolder);
        // Only entries with a prefix take a channel, and the install folder must be longer than
        // the prefix, so the channel taken is never empty and channel[0] below exists.
        if (channelPrefix.size() > 0 && installFolder.startsWith(channelPrefix) &&
            installFolder.size() > channelPrefix.size()) {
            QString channel = installFolder.mid(channelPrefix.size());
            if (profile.capitalisesChannel)
                channel[0] = channel[0].toUpper();
            folder += u'-' + channel;
        }
        return configHome + u'/' + folder;
    }
    // An executable that is not in the table keeps its profile in a folder named after its own
    // file name.
    return configHome + u'/' + name;
}

Result<DevToolsEndpoint> DevToolsEndpointLocator::locate(qint64 processIdentifier) const
{
    using R = Result<DevToolsEndpoint>;
    const QStringList arguments =
        BrowserInstance::arguments(ProcFiles::commandLine(m_procRoot, processIdentifier));
    // A command line that cannot be read, or is empty, is taken to mean the process has ended.
    if (arguments.isEmpty())
        return R::failure(QStringLiteral("process ") + QString::number(processIdentifier) +
                          QStringLiteral(" is gone"));

    const std::optional<QString> portSwitch = switchValue(arguments, u"remote-debugging-port");
    quint16 switchPort = 0;
    // A switch that is missing, zero, not a number or out of range gives no fixed port.
    const bool hasFixedPort = portSwitch && isNonZeroPort(*portSwitch, &switchPort);

    QString userDataFolder = switchValue(arguments, u"user-data-dir").value_or(QString());
    if (userDataFolder.isEmpty()) {
        userDataFolder = defaultUserDataFolder(
            arguments.first(), ProcFiles::environment(m_procRoot, processIdentifier), m_homePath);
    } else if (QDir::isRelativePath(userDataFolder)) {
        // A relative --user-data-dir is resolved against the process's working folder; if that
        // cannot be read it stays relative.
        const auto workingFolder = ProcFiles::workingFolder(m_procRoot, processIdentifier);
        if (workingFolder)
            userDataFolder = QDir(*workingFolder).filePath(userDataFolder);
    }

    const QString portFile = userDataFolder + QStringLiteral("/DevToolsActivePort");
    QString fileProblem;
    QFile file(portFile);
    // A file that cannot be opened is not a problem by itself: the port switch decides below.
    if (file.open(QIODevice::ReadOnly)) {
        const auto started = ProcFiles::startTime(m_procRoot, processIdentifier);
        const QDateTime written = QFileInfo(file).lastModified();
        // Without a known start time the file is taken as current. Example: process started at
        // 10000 ms; a file written at 7999 ms is older than 8000 and set aside, one written at
        // 8500 ms is read.
        if (started && written.toMSecsSinceEpoch() < started->toMSecsSinceEpoch() - kStartTimeSlackMs) {
            fileProblem = portFile + QStringLiteral(" is left over from an earlier run");
        } else {
            // Reads at most one byte more than kMaxFileSize, so a larger file is never read whole.
            const R parsed = DevToolsActivePort::parse(file.read(DevToolsActivePort::kMaxFileSize + 1));
            if (parsed)
                return parsed;
            fileProblem = parsed.error() + QStringLiteral(" (") + portFile + u')';
        }
    }

    // A fixed port wins over a stale or unparsable file, but only a parsed file gives the browser
    // path; an empty path is asked for when connecting.
    if (hasFixedPort)
        return DevToolsEndpoint{switchPort, QString()};
    if (!fileProblem.isEmpty())
        return R::failure(fileProblem);
    // With port 0 the browser picks a port and writes the file itself, so a missing file may just
    // not have been written yet.
    if (portSwitch && portSwitch->trimmed() == QStringLiteral("0"))
        return R::failure(QStringLiteral("no DevToolsActivePort in ") + userDataFolder +
                          QStringLiteral(" yet"));
    // Reached with no parsed file and no file problem, and a port switch that is absent or neither
    // a usable port nor 0.
    return R::failure(
        QStringLiteral("started without --remote-debugging-port, so it has no DevTools endpoint"));
}
