#pragma once

#include "BlockConfigurationSnapshot.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

// A copy of the last configuration the agent read or wrote successfully, beside its other state
// ($XDG_STATE_HOME/tarnwall/last-good-configuration.json, 0600). While the configuration file
// is unreadable, this copy is what stays in force: breaking the file is no way out of a lock.
class LastGoodConfiguration
{
public:
    LastGoodConfiguration();
    explicit LastGoodConfiguration(QString filePath);

    // Keeps `bytes`, a configuration that decoded, unless they are the bytes kept already.
    Result<void> remember(const QByteArray& bytes);
    Result<BlockConfigurationSnapshot> load() const;

    const QString& filePath() const { return m_filePath; }
    static QString defaultFilePath();

private:
    QString m_filePath;
    size_t m_rememberedDigest = 0;
};
