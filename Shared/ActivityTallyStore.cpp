/*
 * Keeps counts in memory under a mutex and merges them into the shared tally file on every count
 * or flush. count turns the instant into a local day through the calendar, adds one to m_pending
 * and calls writePending. writePending trims old days, takes the cross-process StoreLock, reads
 * and decodes the file again, adds the pending counts, trims once more and writes the result
 * atomically. Only a write that succeeds clears m_pending.
 */
#include "ActivityTallyStore.h"

#include "ActivityTallyCodec.h"
#include "PrivateFile.h"
#include "StoragePaths.h"
#include "StoreLock.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcTally, "tarnwall.tally")
// Counts are written on a worker thread; a busy lock only delays them to the next count.
constexpr int kLockTimeoutMs = 1000;
} // namespace

ActivityTallyStore::ActivityTallyStore(QString filePath, std::function<Calendar()> calendar)
    : m_filePath(std::move(filePath)), m_calendar(std::move(calendar))
{
}

QString ActivityTallyStore::defaultFilePath()
{
    return StoragePaths::stateFolder() + QStringLiteral("/activity-tally.json");
}

QString ActivityTallyStore::filePathBeside(const QString& logFilePath)
{
    return QFileInfo(logFilePath).absolutePath() + QStringLiteral("/activity-tally.json");
}

Result<void> ActivityTallyStore::countSite(const QString& matchedDomain, const QDateTime& at)
{
    return count(Kind::Site, matchedDomain, at);
}

Result<void> ActivityTallyStore::countApplication(const QString& name, const QDateTime& at)
{
    return count(Kind::Application, name, at);
}

Result<void> ActivityTallyStore::count(Kind kind, const QString& key, const QDateTime& at)
{
    // An empty key or an invalid instant adds nothing and still reports success.
    if (key.isEmpty() || !at.isValid())
        return Result<void>::success();
    const QDate day = m_calendar().toLocal(at).date();
    QMutexLocker locker(&m_mutex);
    DayTally& pending = m_pending.days[day];
    (kind == Kind::Site ? pending.sites : pending.applications)[key] += 1;
    // m_newestDay only moves forward, so a late count for an old day never pulls the kept window
    // back.
    if (!m_newestDay.isValid() || day > m_newestDay)
        m_newestDay = day;
    return writePending();
}

Result<void> ActivityTallyStore::flush()
{
    QMutexLocker locker(&m_mutex);
    if (m_pending.days.isEmpty())
        return Result<void>::success();
    return writePending();
}

Result<void> ActivityTallyStore::writePending()
{
    // Waiting counts are bounded like the file: a store that cannot write keeps a year at most.
    const QDate firstKept = m_newestDay.addDays(-(kKeptDays - 1));
    m_pending.dropBefore(firstKept);

    const auto failed = [this](const QString& error) {
        qCWarning(lcTally).noquote() << "counts kept for the next write:" << error;
        return Result<void>::failure(error);
    };
    if (auto folder = PrivateFile::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return failed(folder.error());
    StoreLock lock(m_filePath);
    if (auto locked = lock.tryLock(kLockTimeoutMs); !locked)
        return failed(locked.error());

    ActivityTally stored;
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    // A missing file starts from an empty tally; any other read failure leaves the counts waiting.
    if (!bytes.isNotFound()) {
        if (!bytes)
            return failed(bytes.error());
        Result<ActivityTally> decoded = ActivityTallyCodec::decode(bytes.value());
        if (!decoded) {
            // Never written over: the counts wait here until the file is readable or gone.
            const QString error = QStringLiteral("%1 is unreadable: %2").arg(m_filePath, decoded.error());
            // The bad bytes are copied aside but the file stays in place, so each later write
            // fails the same way until the file is readable or removed.
            if (auto kept = PrivateFile::keepCopyAside(m_filePath, bytes.value()); !kept)
                return failed(error + QStringLiteral(" (and could not be kept aside: %1)").arg(kept.error()));
            return failed(error);
        }
        stored = std::move(decoded).value();
    }
    // The pending counts are added to what was just read under the lock, so counts another process
    // wrote since are kept.
    stored.add(m_pending);
    stored.dropBefore(firstKept);
    if (auto written = PrivateFile::writeAtomically(m_filePath, ActivityTallyCodec::encode(stored)); !written)
        return failed(written.error());
    // Cleared only after the atomic write succeeded; every earlier return leaves m_pending for the
    // next count or flush.
    m_pending = {};
    return Result<void>::success();
}

Result<ActivityTally> ActivityTallyStore::load() const
{
    using R = Result<ActivityTally>;
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    if (bytes.isNotFound())
        return ActivityTally();
    if (!bytes)
        return R::failure(bytes.error());
    Result<ActivityTally> decoded = ActivityTallyCodec::decode(bytes.value());
    if (!decoded)
        return R::failure(QStringLiteral("%1 is unreadable: %2").arg(m_filePath, decoded.error()));
    return decoded;
}

qint64 ActivityTallyStore::pendingCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_pending.total();
}
