#include "StoreLock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

StoreLock::StoreLock(const QString& storedFilePath)
    : m_storedFilePath(storedFilePath), m_lockPath(storedFilePath + QStringLiteral(".lock")), m_lock(m_lockPath)
{
    // Age alone never makes a lock stale: a live owner's lock is only ever taken over when its
    // process is gone (Qt's check) or when it never said who it is (removeIfAbandoned).
    m_lock.setStaleLockTime(0);
}

Result<void> StoreLock::tryLock(int waitMs)
{
    if (m_lock.tryLock(0))
        return Result<void>::success();
    if (m_lock.error() == QLockFile::LockFailedError && removeIfAbandoned() && m_lock.tryLock(0))
        return Result<void>::success();
    if (waitMs > 0 && m_lock.tryLock(waitMs))
        return Result<void>::success();
    return Result<void>::failure(QStringLiteral("%1 is locked by another process").arg(m_storedFilePath));
}

bool StoreLock::removeIfAbandoned() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock.getLockInfo(&pid, &host, &application))
        return false;
    const QFileInfo info(m_lockPath);
    if (!info.exists() || info.lastModified().msecsTo(QDateTime::currentDateTime()) < kAbandonedAfterMs)
        return false;

    const QByteArray path = QFile::encodeName(m_lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ::unlink(path.constData()) == 0; // not even its owner could read it
    // A live owner holds an flock on its lock file, and another process may have replaced the
    // file since we looked: remove only this very file, and only while nobody holds it.
    bool removed = false;
    struct stat opened
    {};
    struct stat named
    {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev && !m_lock.getLockInfo(&pid, &host, &application))
        removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}
