/*
 * Keeps the bounded activity log file and the daily tally beside it. record and
 * recordApplicationClosing build the entry on the caller's thread and then run on a one-thread
 * pool, so records from one process go one at a time. Each run calls appendLocked, which takes a
 * file lock shared with other processes, reads and decodes the file, appends, trims and rewrites
 * it atomically, and afterwards the tally is updated. recordLater defers record to a QObject's
 * event loop, entries reads the file without the lock, and the destructor drains the pool before a
 * last tally flush.
 */
#include "ActivityLogStore.h"

#include "ActivityLogCodec.h"
#include "PrivateFile.h"
#include "StoragePaths.h"
#include "StoreLock.h"

#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdlib>

namespace {
// Records run on the store's own worker, which may wait on another process for a while.
constexpr int kLockTimeoutMs = 5000;
// Both programs see a closing within a second or two of each other.
constexpr qint64 kSameClosingWindowMs = 30'000;
} // namespace

ActivityLogStore::ActivityLogStore(int maxEntries) : ActivityLogStore(maxEntries, defaultFilePath()) {}

// A maxEntries of 0 or below keeps one entry. The tally's file is placed by a path derived from
// the log's path.
ActivityLogStore::ActivityLogStore(int maxEntries, QString filePath)
    : m_maxEntries(std::max(1, maxEntries)), m_filePath(std::move(filePath)),
      m_tally(std::make_unique<ActivityTallyStore>(ActivityTallyStore::filePathBeside(m_filePath)))
{
    // One thread keeps each process's read-modify-write sequence in order; the file lock orders it
    // against other processes.
    m_worker.setMaxThreadCount(1);
}

ActivityLogStore::~ActivityLogStore()
{
    // Draining first means the counts added by queued records are included in the last flush.
    m_worker.waitForDone();
    // A last try for counts a busy lock held back.
    (void)m_tally->flush();
}

QString ActivityLogStore::defaultFilePath()
{
    return StoragePaths::stateFolder() + QStringLiteral("/activity-log.json");
}

QFuture<Result<BlockActivity>> ActivityLogStore::record(const QString& hostname, const QString& matchedDomain,
                                                        const std::optional<QString>& presetName,
                                                        const QDateTime& at)
{
    // The instant is taken from the caller and stored in UTC, not read when the worker runs.
    BlockActivity activity{QUuid::createUuid(), at.toUTC(), hostname, matchedDomain, presetName, std::nullopt};
    return QtConcurrent::run(&m_worker, [this, activity = std::move(activity)]() mutable -> Result<BlockActivity> {
        const QString matchedDomain = activity.matchedDomain;
        const QDateTime at = activity.blockedAt;
        Result<std::optional<BlockActivity>> appended = appendLocked(std::move(activity));
        // The page was blocked whether or not the log could take it; a tally that cannot be
        // written keeps the count for its next write.
        (void)m_tally->countSite(matchedDomain, at);
        // When the append failed, the tally has still been counted.
        if (!appended)
            return Result<BlockActivity>::failure(appended.error());
        // Without isSameEvent, appendLocked never reports a duplicate, so a successful value
        // always holds the entry.
        return *std::move(appended).value();
    });
}

QFuture<Result<std::optional<BlockActivity>>>
ActivityLogStore::recordApplicationClosing(const QString& name, const ClosedApplication& closed, const QDateTime& at)
{
    BlockActivity activity{QUuid::createUuid(), at.toUTC(), name, closed.desktopFileID, std::nullopt, closed};
    return QtConcurrent::run(&m_worker, [this, activity = std::move(activity)]() mutable {
        const auto isSameEvent = [application = activity.application,
                                  at = activity.blockedAt](const BlockActivity& stored) {
            // A stored entry is the same closing when its application equals this one and the two
            // instants lie less than 30 seconds apart either way, e.g. 20 seconds apart matches
            // and 31 does not.
            return stored.application == application && std::abs(stored.blockedAt.msecsTo(at)) < kSameClosingWindowMs;
        };
        const QString name = activity.hostname;
        const QDateTime at = activity.blockedAt;
        Result<std::optional<BlockActivity>> appended = appendLocked(std::move(activity), isSameEvent);
        // Counted once: not when the other program has recorded this closing already.
        if (!appended || appended.value())
            (void)m_tally->countApplication(name, at);
        return appended;
    });
}

void ActivityLogStore::recordLater(QObject* context, std::function<QDateTime()> now, const QString& hostname,
                                   const QString& matchedDomain,
                                   std::function<void(const QString&)> onFailure)
{
    // The call is queued even from context's own thread, so record runs after the current tick
    // returns, and now() is read only then.
    QMetaObject::invokeMethod(
        context,
        [this, context, now = std::move(now), hostname, matchedDomain, onFailure = std::move(onFailure)] {
            record(hostname, matchedDomain, std::nullopt, now())
                .then(context, [onFailure](const Result<BlockActivity>& recorded) {
                    if (!recorded)
                        onFailure(recorded.error());
                });
        },
        Qt::QueuedConnection);
}

Result<std::optional<BlockActivity>>
ActivityLogStore::appendLocked(BlockActivity activity,
                               const std::function<bool(const BlockActivity&)>& isSameEvent) const
{
    using R = Result<std::optional<BlockActivity>>;
    // The folder has to exist before anything is locked or written.
    if (auto folder = PrivateFile::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return R::failure(folder.error());
    StoreLock lock(m_filePath);
    // The wait for another process's lock lasts up to five seconds; a timeout fails this record
    // and nothing is written.
    if (auto locked = lock.tryLock(kLockTimeoutMs); !locked)
        return R::failure(locked.error());

    QList<BlockActivity> stored;
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    // A missing file starts an empty log. Any other read error fails without writing.
    if (!bytes.isNotFound()) {
        if (!bytes)
            return R::failure(bytes.error());
        Result<QList<BlockActivity>> decoded = ActivityLogCodec::decode(bytes.value());
        if (decoded) {
            stored = std::move(decoded).value();
        } else {
            // Start a fresh log, but never before the unreadable one is kept aside.
            if (auto kept = PrivateFile::keepCopyAside(m_filePath, bytes.value()); !kept)
                return R::failure(QStringLiteral("%1 is unreadable (%2) and could not be kept aside: %3")
                                      .arg(m_filePath, decoded.error(), kept.error()));
        }
    }

    // Duplicates are looked for in the whole stored log, before it is trimmed.
    if (isSameEvent && std::any_of(stored.cbegin(), stored.cend(), isSameEvent))
        return std::optional<BlockActivity>();
    stored.append(activity);
    // e.g. with a maximum of 200 and 201 entries after the append, the single oldest entry goes.
    // The new entry is last, so it is always kept.
    if (stored.size() > m_maxEntries)
        stored.remove(0, stored.size() - m_maxEntries);
    if (auto written = PrivateFile::writeAtomically(m_filePath, ActivityLogCodec::encode(stored)); !written)
        return R::failure(written.error());
    return std::optional<BlockActivity>(std::move(activity));
}

Result<QList<BlockActivity>> ActivityLogStore::entries() const
{
    using R = Result<QList<BlockActivity>>;
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    // No lock is taken, so this reads whatever the last atomic write left.
    if (bytes.isNotFound())
        return QList<BlockActivity>();
    if (!bytes)
        return R::failure(bytes.error());
    Result<QList<BlockActivity>> decoded = ActivityLogCodec::decode(bytes.value());
    if (!decoded)
        return R::failure(QStringLiteral("%1 is unreadable: %2").arg(m_filePath, decoded.error()));
    QList<BlockActivity> newestFirst = std::move(decoded).value();
    // The file is oldest first; reversing it gives newest first.
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}
