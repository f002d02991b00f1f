/*
 * Keeps the bytes of the last accepted configuration in a private state file and decodes them back
 * on demand. A write is skipped when the bytes have not changed since this object last wrote them.
 */
#include "LastGoodConfiguration.h"

#include "ConfigurationCodec.h"
#include "PrivateFile.h"
#include "StoragePaths.h"

#include <QHashFunctions>

LastGoodConfiguration::LastGoodConfiguration() : LastGoodConfiguration(defaultFilePath()) {}

LastGoodConfiguration::LastGoodConfiguration(QString filePath) : m_filePath(std::move(filePath)) {}

QString LastGoodConfiguration::defaultFilePath()
{
    return StoragePaths::stateFolder() + QStringLiteral("/last-good-configuration.json");
}

Result<void> LastGoodConfiguration::remember(const QByteArray& bytes)
{
    const size_t digest = qHash(bytes);
    // The digest is compared with the one from this object's last successful write, so the same
    // configuration given again causes no file write.
    if (digest == m_rememberedDigest)
        return Result<void>::success();
    if (auto written = PrivateFile::writeAtomically(m_filePath, bytes); !written)
        return written;
    // The digest is recorded only after the write succeeds, so a failed write is tried again on
    // the next call.
    m_rememberedDigest = digest;
    return Result<void>::success();
}

Result<BlockConfigurationSnapshot> LastGoodConfiguration::load() const
{
    const Result<QByteArray> bytes = PrivateFile::read(m_filePath);
    // Every read failure is returned as it is, a missing file included. Absence is not treated as
    // an empty configuration.
    if (!bytes)
        return Result<BlockConfigurationSnapshot>::failure(bytes.error());
    Result<BlockConfigurationSnapshot> snapshot = ConfigurationCodec::decode(bytes.value());
    if (!snapshot)
        return Result<BlockConfigurationSnapshot>::failure(
            QStringLiteral("%1 is unreadable: %2").arg(m_filePath, snapshot.error()));
    return snapshot;
}
