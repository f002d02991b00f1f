#pragma once

#include "BlockConfigurationSnapshot.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

// The configuration file both programs share. Saves replace the file atomically and are
// serialised across processes; a missing file loads as the sample configuration; a file that
// cannot be read is copied aside once before the error is returned, so that no later save can
// destroy the user's only copy.
class ConfigurationStore
{
public:
    // $XDG_CONFIG_HOME/tarnwall/configuration.json
    ConfigurationStore();
    explicit ConfigurationStore(QString filePath);
    virtual ~ConfigurationStore() = default;

    virtual Result<BlockConfigurationSnapshot> loadSnapshot();
    virtual Result<void> saveSnapshot(const BlockConfigurationSnapshot& snapshot);

    const QString& filePath() const { return m_filePath; }
    static QString defaultFilePath();

private:
    QString m_filePath;
};
