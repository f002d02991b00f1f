/*
 * Writes and removes browser policy files on disk beneath `m_root`, keeping a `PolicyRecord` of
 * everything it created or merged so the work can be undone. `plan` records the folders to create,
 * the Chromium files Tarnwall owns, and the Firefox files with their original and merged bytes.
 * `apply` creates those folders and writes the files. `clear` deletes or restores the files and,
 * unless told to keep them, removes the created folders. Failures are collected in `problems` as
 * text while the remaining paths are still processed.
 */
#include "PolicyEnforcer.h"

#include "ChromiumPolicy.h"
#include "FirefoxPolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {
// Files get mode 0644 and folders 0755.
constexpr QFileDevice::Permissions kReadableByAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kFolder = kReadableByAll | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                             QFileDevice::ExeOther;

// Browsers run as any user and must read these files.
bool writeReadableByAll(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kReadableByAll) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral("：") + file.errorString();
        return false;
    }
    return true;
}

// The missing folders on the way to `folder`, outermost first.
QStringList missingFolders(const QString& folder)
{
    QStringList missing;
    for (QString path = folder; !path.isEmpty() && !QFileInfo::exists(path); path = QFileInfo(path).path()) {
        missing.prepend(path);
        if (path == QFileInfo(path).path())
            break;
    }
    return missing;
}

// Each folder is recorded once, in the order found, so outermost folders come before their
// children; `createFolders` relies on this.
void noteFolders(const QString& folder, PolicyRecord& record)
{
    for (const QString& path : missingFolders(folder)) {
        if (!record.createdFolders.contains(path))
            record.createdFolders.append(path);
    }
}

bool sameFile(const MergedFile& file, const QString& path)
{
    return file.path == path;
}
} // namespace

// `m_root` is put in front of every absolute policy path, so the same code can work under another
// root directory.
PolicyEnforcer::PolicyEnforcer(QString root) : m_root(std::move(root)) {}

// Records only the Chromium folders, without files or Firefox merges.
void PolicyEnforcer::planFolders(PolicyRecord& record) const
{
    for (const QString& folder : ChromiumPolicy::folders())
        noteFolders(m_root + folder, record);
}

// `mkdir` creates a single level, so this depends on parents being listed before children. Folders
// that already exist are skipped, and a failed create or chmod is reported for that folder only.
void PolicyEnforcer::createFolders(const PolicyRecord& record, QStringList& problems) const
{
    for (const QString& folder : record.createdFolders) {
        if (!QFileInfo::exists(folder) && !(QDir().mkdir(folder) && QFile::setPermissions(folder, kFolder)))
            problems.append(folder + QStringLiteral("：无法创建文件夹"));
    }
}

// Each Chromium file path is added to `ownFiles` once, even across repeated plans.
void PolicyEnforcer::plan(const QList<BlockedSite>& sites, PolicyRecord& record, QStringList& problems) const
{
    for (const QString& folder : ChromiumPolicy::folders()) {
        const QString path = m_root + folder + u'/' + ChromiumPolicy::fileName();
        noteFolders(m_root + folder, record);
        if (!record.ownFiles.contains(path))
            record.ownFiles.append(path);
    }

    QStringList firefoxFiles{m_root + FirefoxPolicy::systemFile()};
    for (const QString& file : FirefoxPolicy::flatpakFiles(m_root))
        firefoxFiles.append(m_root + file);
    for (const QString& path : firefoxFiles) {
        auto noted = std::find_if(record.mergedFiles.begin(), record.mergedFiles.end(),
                                  [&path](const MergedFile& file) { return sameFile(file, path); });
        MergedFile file;
        // A Firefox file already in the record keeps the original bytes captured the first time. A
        // second plan therefore never mistakes Tarnwall's own merged file for the administrator's
        // original.
        if (noted != record.mergedFiles.end()) {
            file = *noted;
        } else {
            file.path = path;
            QFile existing(path);
            file.existedBefore = existing.exists();
            if (file.existedBefore) {
                if (!existing.open(QIODevice::ReadOnly)) {
                    problems.append(path + QStringLiteral(" 无法读取，未改动：") + existing.errorString());
                    // An existing file that cannot be read is left out of the record entirely, so
                    // `apply` and `clear` never touch it.
                    continue;
                }
                file.originalBytes = existing.readAll();
            }
        }
        const Result<QByteArray> merged = FirefoxPolicy::merge(
            file.existedBefore ? std::optional<QByteArray>(file.originalBytes) : std::nullopt, sites);
        if (!merged) {
            problems.append(path + QStringLiteral(" ") + merged.error() + QStringLiteral("，未改动"));
            // A file that fails to merge is skipped. If it was already recorded, its earlier
            // entry, with the bytes written before, stays unchanged.
            continue;
        }
        file.writtenBytes = merged.value();
        // The folder is noted only after a successful merge, so a Firefox file that is skipped
        // creates no folders.
        noteFolders(QFileInfo(path).path(), record);
        if (noted != record.mergedFiles.end())
            *noted = file;
        else
            record.mergedFiles.append(file);
    }
}

// Chromium files are rewritten on every call. A Firefox file is rewritten only when it is missing,
// unreadable, or differs from the recorded merged bytes.
void PolicyEnforcer::apply(const QList<BlockedSite>& sites, const PolicyRecord& record, QStringList& problems) const
{
    createFolders(record, problems);
    QString error;
    const QByteArray chromium = ChromiumPolicy::document(sites);
    for (const QString& path : record.ownFiles) {
        if (!writeReadableByAll(path, chromium, &error))
            problems.append(error);
    }
    for (const MergedFile& file : record.mergedFiles) {
        QFile current(file.path);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == file.writtenBytes)
            continue;
        if (!writeReadableByAll(file.path, file.writtenBytes, &error))
            problems.append(error);
    }
}

// Each record entry is removed once its undo succeeds, and entries that fail stay for a later
// call. In the comma expressions below, the problem is appended first and then `false` keeps the
// entry.
void PolicyEnforcer::clear(PolicyRecord& record, QStringList& problems, Folders folders) const
{
    record.ownFiles.removeIf([&problems](const QString& path) {
        // A file that is already gone counts as removed.
        if (QFile::remove(path) || !QFileInfo::exists(path))
            return true;
        problems.append(path + QStringLiteral("：无法删除"));
        return false;
    });
    record.mergedFiles.removeIf([&problems](const MergedFile& file) {
        QFile current(file.path);
        if (!current.exists()) {
            // Someone removed it; an administrator's original comes back all the same.
            QString error;
            return !file.existedBefore || writeReadableByAll(file.path, file.originalBytes, &error) ||
                   (problems.append(error), false);
        }
        if (!current.open(QIODevice::ReadOnly)) {
            problems.append(file.path + QStringLiteral("：无法读取"));
            return false;
        }
        const Result<std::optional<QByteArray>> restored = FirefoxPolicy::restore(file, current.readAll());
        current.close();
        if (!restored) {
            // Never written over: what is there now is someone else's.
            problems.append(file.path + QStringLiteral(" 已被改为无效内容，未改动：") + restored.error());
            // The entry is dropped even though nothing was written, so later calls do not retry
            // this file.
            return true;
        }
        QString error;
        if (!restored.value())
            return QFile::remove(file.path) || (problems.append(file.path + QStringLiteral("：无法删除")), false);
        return writeReadableByAll(file.path, *restored.value(), &error) || (problems.append(error), false);
    });
    // With `Keep`, `createdFolders` stays in the record so the folders can still be removed later.
    if (folders == Folders::Keep)
        return;
    // Deepest first; a folder someone else put something in stays.
    QStringList created = record.createdFolders;
    // Sorting by path length, longest first, puts children before their parents. `rmdir` fails on
    // a folder that is not empty, which leaves it in place.
    std::sort(created.begin(), created.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : created) {
        if (QFileInfo::exists(folder))
            QDir().rmdir(folder);
    }
    // The list is cleared even when some folders could not be removed, so these folders are not
    // attempted again.
    record.createdFolders.clear();
}
