#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the service wrote into a file it does not own alone, so that it can leave the file as
// it found it.
struct MergedFile
{
    QString path;
    bool existedBefore = false;
    // The administrator's bytes before the first write, kept byte for byte.
    QByteArray originalBytes;
    // What the service last wrote; a file that differs was changed by someone else since.
    QByteArray writtenBytes;

    friend bool operator==(const MergedFile&, const MergedFile&) = default;
};

// Every file and folder the service put in place, so that all of it goes when the last hold ends,
// also after a restart.
struct PolicyRecord
{
    // Files of the service's own (the Chromium family's policy files).
    QStringList ownFiles;
    QList<MergedFile> mergedFiles;
    // Folders it had to create, deepest last; removed again when empty.
    QStringList createdFolders;

    bool holdsFiles() const { return !ownFiles.isEmpty() || !mergedFiles.isEmpty(); }
    bool isEmpty() const { return !holdsFiles() && createdFolders.isEmpty(); }
    friend bool operator==(const PolicyRecord&, const PolicyRecord&) = default;
};
