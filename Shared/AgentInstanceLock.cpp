/*
 * Wraps a QLockFile so that one agent holds it at a time. claim creates the folder and tries the
 * lock without waiting, telling a lock held by another process apart from other failures; holder
 * and runningAgent read the process id stored in the lock file.
 */
#include "AgentInstanceLock.h"

#include "PrivateFile.h"
#include "StoragePaths.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>

namespace {
bool isRunning(qint64 processId)
{
    // EPERM: it exists but belongs to someone else, which an agent of ours never does.
    return processId > 0 && ::kill(pid_t(processId), 0) == 0;
}
} // namespace

AgentInstanceLock::AgentInstanceLock(const QString& filePath) : m_filePath(filePath), m_lock(filePath)
{
    // Held for the agent's whole life: only a dead holder makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

QString AgentInstanceLock::defaultFilePath()
{
    return StoragePaths::runtimeFolder() + QStringLiteral("/agent.lock");
}

std::optional<qint64> AgentInstanceLock::runningAgent(const QString& filePath)
{
    qint64 processId = 0;
    QString hostName;
    QString applicationName;
    if (!QLockFile(filePath).getLockInfo(&processId, &hostName, &applicationName) || !isRunning(processId))
        return std::nullopt;
    return processId;
}

AgentInstanceLock::Outcome AgentInstanceLock::claim()
{
    if (const Result<void> folder = PrivateFile::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return Outcome::Failed;
    if (m_lock.tryLock(0))
        return Outcome::Claimed;
    // Only LockFailedError means another process holds the lock; every other error is Failed.
    return m_lock.error() == QLockFile::LockFailedError ? Outcome::HeldByAnotherAgent : Outcome::Failed;
}

std::optional<qint64> AgentInstanceLock::holder() const
{
    qint64 processId = 0;
    QString hostName;
    QString applicationName;
    if (!m_lock.getLockInfo(&processId, &hostName, &applicationName))
        return std::nullopt;
    return processId;
}

QString AgentInstanceLock::errorText() const
{
    // When claim stopped at ensureFolder the lock was never tried, so its error stays NoError and
    // the text after the switch names the folder.
    switch (m_lock.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        break;
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to create %1").arg(m_filePath);
    case QLockFile::UnknownError:
        return QStringLiteral("cannot create %1").arg(m_filePath);
    }
    return QStringLiteral("cannot create the folder of %1").arg(m_filePath);
}
