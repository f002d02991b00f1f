#pragma once

#include "PolicyRecord.h"
#include "Shared/BlockedSite.h"

#include <QStringList>

// Puts the browsers' policies in place for the sites held, and takes every one of them away
// again, from a root folder ("" on the system, a temporary folder in tests). Everything it is
// about to write is first noted in the record, which the caller saves before `apply`, so that a
// crash in between still knows the administrator's original files and the folders it created.
class PolicyEnforcer
{
public:
    explicit PolicyEnforcer(QString root);

    // The Chromium family notices a policy file appearing only in a folder that was there when
    // the browser started, so the service keeps these folders from its start: notes the missing
    // ones in `record`, to be made by `createFolders`.
    void planFolders(PolicyRecord& record) const;
    void createFolders(const PolicyRecord& record, QStringList& problems) const;
    // Notes in `record` what `apply` will write for `sites`: Tarnwall's own files, the merged
    // Firefox files (with the administrator's bytes, read now for a file not yet noted) and the
    // folders to create. A Firefox file that is not a valid policy file is left out; `problems`
    // says so, one line each.
    void plan(const QList<BlockedSite>& sites, PolicyRecord& record, QStringList& problems) const;
    // Writes what the record holds. Each file is written atomically, readable by every user.
    void apply(const QList<BlockedSite>& sites, const PolicyRecord& record, QStringList& problems) const;
    enum class Folders
    {
        Keep,
        Remove,
    };
    // Removes Tarnwall's files and keys, and with Folders::Remove the (empty) folders it created;
    // what could not be undone stays in the record and in `problems`.
    void clear(PolicyRecord& record, QStringList& problems, Folders folders = Folders::Remove) const;

    const QString& root() const { return m_root; }

private:
    QString m_root;
};
