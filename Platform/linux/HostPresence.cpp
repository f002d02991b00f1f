/*
 * Each native host announces itself by writing a compact JSON file, named after its own process
 * id, into a shared folder. It rewrites that file when the private-window answer changes, and
 * withdraw or destruction removes it. Readers list the folder and keep only names that are process
 * ids above 1. Each file is parsed with a size cap and accepted only when /proc shows that process
 * runs the host program and has the named browser process as its parent or grandparent.
 * connectedBrowsers reduces those checked hosts to a set of browser names.
 */
#include "HostPresence.h"

#include "Platform/linux/ProcFiles.h"
#include "Shared/PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
const QString kHostProgram = QStringLiteral("TarnwallBrowserHost");
// A name, two numbers and a path: anything larger is not a host's file.
constexpr qint64 kMaxFileBytes = 16 * 1024;
// The host's parent, or the parent's parent when a browser starts it from a helper process.
constexpr int kMaxGenerations = 2;

// Bytes that are not a JSON object give an empty object, and missing keys read as empty or zero,
// so such files fail the check below. A privateWindows value that is not a boolean leaves the
// answer unknown.
std::optional<HostPresence::Host> parse(const QByteArray& bytes)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    HostPresence::Host host;
    host.browserName = object.value(QStringLiteral("browser")).toString();
    host.browserProcess = object.value(QStringLiteral("browserProcess")).toInteger();
    host.profileFolder = object.value(QStringLiteral("profile")).toString();
    const QJsonValue privateWindows = object.value(QStringLiteral("privateWindows"));
    if (privateWindows.isBool())
        host.privateWindowsAllowed = privateWindows.toBool();
    // A file without a browser name, or naming process 0 or 1, names no browser and is dropped.
    if (host.browserName.isEmpty() || host.browserProcess <= 1)
        return std::nullopt;
    return host;
}
} // namespace

HostPresence::HostPresence(QString folder, QString procRoot)
    : m_folder(std::move(folder)), m_procRoot(std::move(procRoot))
{}

HostPresence::~HostPresence()
{
    withdraw();
}

QString HostPresence::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/tarnwall/browser-hosts");
}

Result<void> HostPresence::announce(const Host& host)
{
    m_host = host;
    // The pid is always this process's own, whatever the caller passed, so the file name written
    // below matches the process that isStartedBy checks.
    m_host.hostProcess = QCoreApplication::applicationPid();
    return write();
}

Result<void> HostPresence::setPrivateWindowsAllowed(bool allowed)
{
    // An unchanged answer skips the rewrite. The first answer always writes, because an empty
    // optional never equals a bool.
    if (m_host.privateWindowsAllowed == allowed)
        return Result<void>::success();
    m_host.privateWindowsAllowed = allowed;
    return write();
}

Result<void> HostPresence::write()
{
    if (const Result<void> folder = PrivateFile::ensureFolder(m_folder); !folder)
        return folder;
    QJsonObject object{{QStringLiteral("browser"), m_host.browserName},
                       {QStringLiteral("browserProcess"), m_host.browserProcess},
                       {QStringLiteral("profile"), m_host.profileFolder}};
    // Left out while unknown, so a reader's parse keeps the answer empty.
    if (m_host.privateWindowsAllowed)
        object.insert(QStringLiteral("privateWindows"), *m_host.privateWindowsAllowed);
    // The host's pid becomes the file name, e.g. <folder>/4321, the number running() reads back as
    // the process to check.
    const QString path = m_folder + u'/' + QString::number(m_host.hostProcess);
    if (const Result<void> written =
            PrivateFile::writeAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
        !written)
        return written;
    // Recorded only after a successful write, so withdraw removes only a file this object wrote.
    m_announced = path;
    return Result<void>::success();
}

void HostPresence::withdraw()
{
    // std::exchange clears the path as it is removed, so a second withdraw, such as the
    // destructor's after an explicit one, does nothing.
    if (!m_announced.isEmpty())
        QFile::remove(std::exchange(m_announced, QString()));
}

bool HostPresence::isStartedBy(qint64 hostProcess, qint64 browserProcess) const
{
    const QStringList arguments = ProcFiles::commandLine(m_procRoot, hostProcess);
    // The file name of the first argument must be the host program. A dead pid gives an empty
    // command line and fails here, as does a pid now reused by another program.
    if (arguments.isEmpty() || QFileInfo(arguments.first()).fileName() != kHostProgram)
        return false;
    std::optional<qint64> ancestor = ProcFiles::parentProcess(m_procRoot, hostProcess);
    // Walks up at most two parents and stops at init or an unreadable parent. For example, host
    // 900 → helper 850 → browser 800 matches browser 800 on the second step.
    for (int generation = 0; ancestor && *ancestor > 1 && generation < kMaxGenerations; ++generation) {
        if (*ancestor == browserProcess)
            return true;
        ancestor = ProcFiles::parentProcess(m_procRoot, *ancestor);
    }
    return false;
}

QList<HostPresence::Host> HostPresence::running() const
{
    QList<Host> hosts;
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList(QDir::Files)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber || pid <= 1)
            continue;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // At most kMaxFileBytes are read; a longer file is cut, its JSON no longer parses, and it
        // is skipped.
        std::optional<Host> host = parse(file.read(kMaxFileBytes));
        if (!host || !isStartedBy(pid, host->browserProcess))
            continue;
        // The file does not store the host's pid, so it is taken from the file name.
        host->hostProcess = pid;
        hosts.append(*host);
    }
    return hosts;
}

QSet<QString> HostPresence::connectedBrowsers() const
{
    QSet<QString> browsers;
    // Several hosts of the same browser name count once.
    for (const Host& host : running())
        browsers.insert(host.browserName);
    return browsers;
}
