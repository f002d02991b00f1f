#pragma once

#include "BlockConfigurationSnapshot.h"
#include "ConfigurationEdit.h"
#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// The configuration file both programs (and other tools) write. Saves replace the file
// atomically and take a cross-process lock, tried only briefly; a missing file loads as the
// sample configuration; a file that cannot be read is copied aside once before the error is
// returned, and is never written over by a save that has to merge with it.
//
// No lost updates: the store remembers the version it last loaded or saved, and `saveEdited`
// saves only over that version. When another writer changed the file since, it reloads the
// file, makes the caller's edits again on what it found and saves that. Safe to use from two
// threads (the application saves on a worker while its window thread loads).
class ConfigurationStore
{
public:
    // $XDG_CONFIG_HOME/tarnwall/configuration.json
    ConfigurationStore();
    explicit ConfigurationStore(QString filePath);
    virtual ~ConfigurationStore() = default;

    virtual Result<BlockConfigurationSnapshot> loadSnapshot();
    // Like loadSnapshot, but answers none, without parsing, while the file is a version this
    // store has already seen (same identity, size, time and mode, or the same bytes) — a version
    // it already reported unreadable included. For a reader that polls the file every second.
    virtual Result<std::optional<BlockConfigurationSnapshot>> loadSnapshotIfChanged();
    // Replaces the file whatever it holds.
    virtual Result<void> saveSnapshot(const BlockConfigurationSnapshot& snapshot);

    struct Saved
    {
        BlockConfigurationSnapshot snapshot;
        // The file had changed: `snapshot` is its new content with the edits made again.
        bool reloaded = false;
    };
    // `snapshot` is the version last loaded or saved through this store with `edits` made on it.
    // Saves it when the file is still that version; otherwise saves the reloaded file with the
    // edits made again, in order and with their own refusals (nothing is written when all of them
    // are refused). Fails, writing nothing, when the lock is busy or the file is unreadable.
    virtual Result<Saved> saveEdited(const BlockConfigurationSnapshot& snapshot,
                                     const QList<ConfigurationEdit>& edits);

    // Whether the last look at the file found it there but unreadable.
    bool isStoredFileUnreadable() const;
    // Called with the bytes of every version found or written readable, for a program that
    // keeps a copy of the last good configuration.
    void setGoodVersionListener(std::function<void(const QByteArray&)> listener);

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
        unsigned mode = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Version
    {
        FileStamp stamp;
        size_t digest = 0;
    };
    struct Read
    {
        enum class Kind { Parsed, Known, KnownUnreadable } kind = Kind::Parsed;
        BlockConfigurationSnapshot snapshot; // when parsed
    };

    FileStamp stamp() const;
    // Reads and parses the file; with `skipSeen`, a version already seen is answered as such.
    Result<Read> read(bool skipSeen);
    QString unreadable(const QString& reason) const;
    Result<void> write(const BlockConfigurationSnapshot& snapshot);
    void noteGood(const QByteArray& bytes);

    QString m_filePath;
    mutable QMutex m_mutex;
    // The version last loaded or saved, and the one last found unreadable.
    std::optional<Version> m_known;
    std::optional<Version> m_unreadable;
    QString m_unreadableError;
    std::function<void(const QByteArray&)> m_goodVersionListener;
};
