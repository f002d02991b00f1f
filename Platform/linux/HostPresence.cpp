#include "HostPresence.h"

#include "Platform/linux/ProcFiles.h"
#include "Shared/PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kHostProgram = QStringLiteral("TarnwallBrowserHost");
constexpr qint64 kMaxNameBytes = 64;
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

Result<void> HostPresence::announce(const QString& browserName)
{
    if (const Result<void> folder = PrivateFile::ensureFolder(m_folder); !folder)
        return folder;
    const QString path = m_folder + u'/' + QString::number(QCoreApplication::applicationPid());
    if (const Result<void> written = PrivateFile::writeAtomically(path, browserName.toUtf8()); !written)
        return written;
    m_announced = path;
    return Result<void>::success();
}

void HostPresence::withdraw()
{
    if (!m_announced.isEmpty())
        QFile::remove(std::exchange(m_announced, QString()));
}

QSet<QString> HostPresence::connectedBrowsers() const
{
    QSet<QString> browsers;
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList(QDir::Files)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const QStringList arguments = ProcFiles::commandLine(m_procRoot, pid);
        if (arguments.isEmpty() || QFileInfo(arguments.first()).fileName() != kHostProgram)
            continue;
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            browsers.insert(QString::fromUtf8(file.read(kMaxNameBytes)).trimmed());
    }
    return browsers;
}
