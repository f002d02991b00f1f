#include "ConfigurationStore.h"

#include "ConfigurationCodec.h"
#include "PrivateFile.h"
#include "StoragePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QLockFile>

#include <sys/stat.h>

namespace {
constexpr int kLockTimeoutMs = 5000;
} // namespace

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
    if (::stat(QFile::encodeName(m_filePath).constData(), &info) != 0)
        return FileStamp{};
    return FileStamp{true, static_cast<quint64>(info.st_ino), static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

Result<BlockConfigurationSnapshot> ConfigurationStore::loadSnapshot()
{
    Result<std::optional<BlockConfigurationSnapshot>> loaded = load(false);
    if (!loaded)
        return Result<BlockConfigurationSnapshot>::failure(loaded.error());
    return std::move(*std::move(loaded).value());
}

Result<std::optional<BlockConfigurationSnapshot>> ConfigurationStore::loadSnapshotIfChanged()
{
    return load(true);
}

Result<std::optional<BlockConfigurationSnapshot>> ConfigurationStore::load(bool skipUnchanged)
{
    using R = Result<std::optional<BlockConfigurationSnapshot>>;
    const FileStamp current = stamp();
    if (skipUnchanged && m_lastLoaded && m_lastLoaded->stamp == current)
        return std::optional<BlockConfigurationSnapshot>();

    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    if (bytes.isNotFound()) {
        m_lastLoaded = LoadedVersion{FileStamp{}, 0};
        return std::optional<BlockConfigurationSnapshot>(BlockConfigurationSnapshot::sample());
    }
    if (!bytes)
        return R::failure(bytes.error());
    // Rewritten with the same bytes: nothing to parse.
    if (skipUnchanged && m_lastLoaded && m_lastLoaded->stamp.exists &&
        qHash(bytes.value()) == m_lastLoaded->digest) {
        m_lastLoaded->stamp = current;
        return std::optional<BlockConfigurationSnapshot>();
    }
    Result<BlockConfigurationSnapshot> decoded = decode(bytes.value(), current);
    if (!decoded)
        return R::failure(decoded.error());
    return std::optional<BlockConfigurationSnapshot>(std::move(decoded).value());
}

Result<BlockConfigurationSnapshot> ConfigurationStore::decode(const QByteArray& bytes, const FileStamp& stamp)
{
    Result<BlockConfigurationSnapshot> snapshot = ConfigurationCodec::decode(bytes);
    if (!snapshot) {
        QString error = QStringLiteral("%1 is unreadable: %2").arg(m_filePath, snapshot.error());
        // The caller logs the error; a copy that could not be made is part of it.
        if (const Result<void> kept = PrivateFile::keepCopyAside(m_filePath, bytes); !kept)
            error += QStringLiteral(" (and it could not be kept aside: %1)").arg(kept.error());
        return Result<BlockConfigurationSnapshot>::failure(error);
    }
    m_lastLoaded = LoadedVersion{stamp, qHash(bytes)};
    return snapshot;
}

Result<void> ConfigurationStore::saveSnapshot(const BlockConfigurationSnapshot& snapshot)
{
    if (auto folder = PrivateFile::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return folder;
    // Saves from the two programs take turns; each replaces the file whole.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        return Result<void>::failure(QStringLiteral("%1 is locked by another process").arg(m_filePath));
    return PrivateFile::writeAtomically(m_filePath, ConfigurationCodec::encode(snapshot));
}
