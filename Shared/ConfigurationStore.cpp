#include "ConfigurationStore.h"

#include "ConfigurationCodec.h"
#include "PrivateFile.h"
#include "StoragePaths.h"

#include <QFileInfo>
#include <QLockFile>

namespace {
constexpr int kLockTimeoutMs = 5000;
} // namespace

ConfigurationStore::ConfigurationStore() : ConfigurationStore(defaultFilePath()) {}

ConfigurationStore::ConfigurationStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString ConfigurationStore::defaultFilePath()
{
    return StoragePaths::configurationFolder() + QStringLiteral("/configuration.json");
}

Result<BlockConfigurationSnapshot> ConfigurationStore::loadSnapshot()
{
    bool missing = false;
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath, &missing);
    if (missing)
        return BlockConfigurationSnapshot::sample();
    if (!bytes)
        return Result<BlockConfigurationSnapshot>::failure(bytes.error());

    Result<BlockConfigurationSnapshot> snapshot = ConfigurationCodec::decode(bytes.value());
    if (!snapshot) {
        PrivateFile::keepCopyAside(m_filePath, bytes.value());
        return Result<BlockConfigurationSnapshot>::failure(
            QStringLiteral("%1 is unreadable: %2").arg(m_filePath, snapshot.error()));
    }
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
