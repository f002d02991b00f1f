#pragma once

#include "BlockConfigurationSnapshot.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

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
    // Like loadSnapshot, but answers none, without parsing, while the file is the one this store
    // last loaded (same identity, size, modification time, or the same bytes). For a reader
    // that polls the file every second.
    virtual Result<std::optional<BlockConfigurationSnapshot>> loadSnapshotIfChanged();
    virtual Result<void> saveSnapshot(const BlockConfigurationSnapshot& snapshot);

    const QString& filePath() const { return m_filePath; }
    static QString defaultFilePath();

private:
    // What identifies one version of the file without reading it.
    struct FileStamp
    {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct LoadedVersion
    {
        FileStamp stamp;
        size_t digest = 0;
    };

    FileStamp stamp() const;
    // The stored snapshot, or none when `skipUnchanged` and the file is the last loaded one.
    Result<std::optional<BlockConfigurationSnapshot>> load(bool skipUnchanged);
    // Parses the bytes read at `stamp`; remembers them as the last loaded version on success.
    Result<BlockConfigurationSnapshot> decode(const QByteArray& bytes, const FileStamp& stamp);

    QString m_filePath;
    std::optional<LoadedVersion> m_lastLoaded;
};
