/*
 * Keeps the configuration file in step with this process. Every load and save goes through read or
 * write under m_mutex, and saves also hold a StoreLock on the file. read identifies the file's
 * current version first by a stat stamp and then by a hash of its bytes, remembering the last good
 * version in m_known and the last bad one in m_unreadable. Polling and saveEdited use this to tell
 * whether the file changed since this store last saw it. saveEdited then either writes the
 * caller's snapshot directly or replays the caller's edits on the reloaded file.
 */
#include "ConfigurationStore.h"

#include "ConfigurationCodec.h"
#include "PrivateFile.h"
#include "StoragePaths.h"
#include "StoreLock.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <sys/stat.h>

ConfigurationStore::ConfigurationStore() : ConfigurationStore(defaultFilePath()) {}

ConfigurationStore::ConfigurationStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString ConfigurationStore::defaultFilePath()
{
    return StoragePaths::configurationFolder() + QStringLiteral("/configuration.json");
}

ConfigurationStore::FileStamp ConfigurationStore::stamp() const
{
    struct stat info
    {};
    // Any stat failure, a missing file included, yields the default stamp with `exists` false.
    if (::stat(QFile::encodeName(m_filePath).constData(), &info) != 0)
        return FileStamp{};
    // Only the permission bits of the mode are kept, so a chmod counts as a new version. The time
    // is in nanoseconds, so 5 s and 20 ns gives 5,000,000,020.
    return FileStamp{true, static_cast<quint64>(info.st_ino), static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     static_cast<unsigned>(info.st_mode & 07777)};
}

Result<BlockConfigurationSnapshot> ConfigurationStore::loadSnapshot()
{
    QMutexLocker locker(&m_mutex);
    Result<Read> loaded = read(false);
    if (!loaded)
        return Result<BlockConfigurationSnapshot>::failure(loaded.error());
    return std::move(loaded).value().snapshot;
}

Result<std::optional<BlockConfigurationSnapshot>> ConfigurationStore::loadSnapshotIfChanged()
{
    using R = Result<std::optional<BlockConfigurationSnapshot>>;
    QMutexLocker locker(&m_mutex);
    Result<Read> loaded = read(true);
    if (!loaded)
        return R::failure(loaded.error());
    if (loaded->kind != Read::Kind::Parsed)
        return std::optional<BlockConfigurationSnapshot>();
    return std::optional<BlockConfigurationSnapshot>(std::move(loaded).value().snapshot);
}

QString ConfigurationStore::unreadable(const QString& reason) const
{
    return QStringLiteral("%1 is unreadable: %2").arg(m_filePath, reason);
}

Result<ConfigurationStore::Read> ConfigurationStore::read(bool skipSeen)
{
    using R = Result<Read>;
    const FileStamp current = stamp();
    // A matching stamp skips reading the file at all.
    if (skipSeen && m_known && m_known->stamp == current)
        return Read{Read::Kind::Known, {}};
    if (skipSeen && m_unreadable && m_unreadable->stamp == current)
        return Read{Read::Kind::KnownUnreadable, {}};

    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    if (bytes.isNotFound()) {
        // A missing file is remembered as an empty stamp. A later saveEdited while the file is
        // still missing matches it and writes the caller's snapshot directly. The sample returned
        // here is not written.
        m_known = Version{FileStamp{}, 0};
        m_unreadable.reset();
        return Read{Read::Kind::Parsed, BlockConfigurationSnapshot::sample()};
    }
    if (!bytes) {
        // Nothing was read, so this version is remembered by its stamp only.
        m_unreadable = Version{current, 0};
        m_unreadableError = bytes.error();
        return R::failure(bytes.error());
    }
    // Rewritten with the same bytes, or made private by the read: nothing to parse.
    const size_t digest = qHash(bytes.value());
    // Same bytes under a new stamp: refreshing the stamp lets the next poll stop at the cheap
    // check. Requiring `exists` keeps the missing-file placeholder from ever matching by digest.
    if (skipSeen && m_known && m_known->stamp.exists && digest == m_known->digest) {
        m_known->stamp = stamp();
        return Read{Read::Kind::Known, {}};
    }
    if (skipSeen && m_unreadable && digest == m_unreadable->digest) {
        m_unreadable->stamp = stamp();
        return Read{Read::Kind::KnownUnreadable, {}};
    }

    Result<BlockConfigurationSnapshot> snapshot = ConfigurationCodec::decode(bytes.value());
    if (!snapshot) {
        // The stamp is taken again, because the read may have changed the file's mode. The message
        // stored here is what saveEdited returns while the file stays this version.
        m_unreadable = Version{stamp(), digest};
        m_unreadableError = unreadable(snapshot.error());
        // The caller logs the error; a copy that could not be made is part of it.
        if (const Result<void> kept = PrivateFile::keepCopyAside(m_filePath, bytes.value()); !kept)
            m_unreadableError += QStringLiteral(" (and it could not be kept aside: %1)").arg(kept.error());
        return R::failure(m_unreadableError);
    }
    m_known = Version{stamp(), digest};
    m_unreadable.reset();
    noteGood(bytes.value());
    return Read{Read::Kind::Parsed, std::move(snapshot).value()};
}

Result<void> ConfigurationStore::write(const BlockConfigurationSnapshot& snapshot)
{
    const QByteArray bytes = ConfigurationCodec::encode(snapshot);
    if (auto written = PrivateFile::writeAtomically(m_filePath, bytes); !written)
        return written;
    // Recording the written version makes the next poll treat this process's own save as Known,
    // with no reparse.
    m_known = Version{stamp(), qHash(bytes)};
    m_unreadable.reset();
    noteGood(bytes);
    return Result<void>::success();
}

void ConfigurationStore::noteGood(const QByteArray& bytes)
{
    if (m_goodVersionListener)
        m_goodVersionListener(bytes);
}

Result<void> ConfigurationStore::saveSnapshot(const BlockConfigurationSnapshot& snapshot)
{
    QMutexLocker locker(&m_mutex);
    if (auto folder = PrivateFile::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return folder;
    // Held for the rest of the save. tryLock fails at once when another writer has the file.
    StoreLock lock(m_filePath);
    if (auto locked = lock.tryLock(); !locked)
        return locked;
    return write(snapshot);
}

Result<ConfigurationStore::Saved> ConfigurationStore::saveEdited(const BlockConfigurationSnapshot& snapshot,
                                                                 const QList<ConfigurationEdit>& edits)
{
    using R = Result<Saved>;
    QMutexLocker locker(&m_mutex);
    if (auto folder = PrivateFile::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return R::failure(folder.error());
    StoreLock lock(m_filePath);
    if (auto locked = lock.tryLock(); !locked)
        return R::failure(locked.error());

    // The read happens under the file lock, so the version it sees is the one the write below
    // replaces.
    Result<Read> found = read(true);
    if (!found)
        return R::failure(found.error());
    switch (found->kind) {
    case Read::Kind::KnownUnreadable:
        return R::failure(m_unreadableError);
    case Read::Kind::Known:
        // The file is still the version this store last loaded or saved, so the caller's
        // already-edited snapshot is written as is.
        if (auto written = write(snapshot); !written)
            return R::failure(written.error());
        return Saved{snapshot, false};
    case Read::Kind::Parsed:
        break;
    }
    // Someone else wrote the file: make the edits again on what they wrote.
    BlockConfigurationSnapshot merged = std::move(found).value().snapshot;
    bool changed = false;
    // The edit is called before `||`, so every edit runs even after an earlier one changed
    // something. With the operands swapped, short-circuiting would skip the remaining edits.
    for (const ConfigurationEdit& edit : edits)
        changed = edit(merged) || changed;
    // When every edit is refused, nothing is written, but the reloaded snapshot is still returned
    // with `reloaded` true.
    if (changed) {
        if (auto written = write(merged); !written)
            return R::failure(written.error());
    }
    return Saved{std::move(merged), true};
}

bool ConfigurationStore::isStoredFileUnreadable() const
{
    QMutexLocker locker(&m_mutex);
    return m_unreadable.has_value();
}

void ConfigurationStore::setGoodVersionListener(std::function<void(const QByteArray&)> listener)
{
    QMutexLocker locker(&m_mutex);
    m_goodVersionListener = std::move(listener);
}
