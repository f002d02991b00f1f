#pragma once

#include "Result.h"

#include <QLockFile>
#include <QString>

// The cross-process lock beside a stored file ("<file>.lock"). It is only ever tried briefly, so
// that no program's thread waits long on another process; a caller that does not get it tries
// again later. A lock whose owner is gone is taken over at once: Qt recognises a dead process,
// and a lock file left empty or unreadable (its writer killed before it wrote who it is) counts
// as abandoned once it is a second old.
class StoreLock
{
public:
    static constexpr int kWaitMs = 50;
    static constexpr qint64 kAbandonedAfterMs = 1000;

    explicit StoreLock(const QString& storedFilePath);

    Result<void> tryLock(int waitMs = kWaitMs);

private:
    bool removeIfAbandoned() const;

    QString m_storedFilePath;
    QString m_lockPath;
    QLockFile m_lock;
};
