/*
 * Reads and writes files meant for the user alone. Folders get 0700 and files are written through
 * QSaveFile with 0600. A successful read also narrows the file's mode, and its folder's, when
 * group or others hold any bit. keepCopyAside combines read and writeAtomically to store each
 * distinct unreadable content once, under a time-stamped name.
 */
#include "PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr QFileDevice::Permissions kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A file or folder someone made readable by others is made private again as soon as it is read,
// not only at the next save. Fails silently where the user is not the owner.
void tightenModes(int fd, const QString& filePath)
{
    struct stat info
    {};
    // Only group and other bits trigger the change, and only the owner's bits are kept, so 0644
    // becomes 0600 and 0755 becomes 0700.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0)
        ::fchmod(fd, info.st_mode & 0700);
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    // The folder is changed only when the effective user owns it, while the file's fchmod runs
    // without that check and its result is ignored.
    if (::stat(folder.constData(), &info) == 0 && (info.st_mode & 077) != 0 && info.st_uid == ::geteuid())
        ::chmod(folder.constData(), info.st_mode & 0700);
}
} // namespace

Result<void> PrivateFile::ensureFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return Result<void>::failure(QStringLiteral("cannot create folder %1").arg(folder));
    // Applied to a folder that already existed as well, so its mode becomes exactly 0700 on every
    // call; the result of setPermissions is not checked.
    QFile::setPermissions(folder, kFolderPermissions);
    return Result<void>::success();
}

Result<void> PrivateFile::writeAtomically(const QString& filePath, const QByteArray& bytes)
{
    if (auto folder = ensureFolder(QFileInfo(filePath).absolutePath()); !folder)
        return folder;

    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Result<void>::failure(QStringLiteral("cannot write %1: %2").arg(filePath, file.errorString()));
    // Set on the open temporary file before any bytes are written, so the file that replaces the
    // target carries 0600.
    file.setPermissions(kFilePermissions);
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting, which discards the temporary file and leaves
        // the target as it was.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Result<void>::failure(QStringLiteral("cannot write %1: %2").arg(filePath, reason));
    }
    if (!file.commit())
        return Result<void>::failure(QStringLiteral("cannot save %1: %2").arg(filePath, file.errorString()));
    return Result<void>::success();
}

Result<QByteArray> PrivateFile::read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<QByteArray>::failure(
            QStringLiteral("cannot read %1: %2").arg(filePath, file.errorString()),
            file.exists() ? FailureKind::Failed : FailureKind::NotFound);
    }
    // Modes are narrowed only after the open has succeeded, using the open handle for the file
    // itself.
    tightenModes(file.handle(), filePath);
    return file.readAll();
}

Result<void> PrivateFile::keepCopyAside(const QString& filePath, const QByteArray& bytes)
{
    const QFileInfo info(filePath);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".corrupt-");
    // Earlier copies are compared by size first, so only those of the same length are read in
    // full; an identical one means nothing new is written.
    for (const QString& name : folder.entryList({prefix + u'*'}, QDir::Files)) {
        const QString path = folder.filePath(name);
        if (QFileInfo(path).size() != bytes.size())
            continue;
        const Result<QByteArray> existing = read(path);
        if (existing && existing.value() == bytes)
            return Result<void>::success();
    }
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    // Two different contents kept within one millisecond must not overwrite each other.
    QString copyPath = folder.filePath(prefix + stamp);
    // A name already taken gets -2, -3 and so on appended to the stamp until a free name is found.
    for (int n = 2; QFileInfo::exists(copyPath); ++n)
        copyPath = folder.filePath(prefix + stamp + u'-' + QString::number(n));
    return writeAtomically(copyPath, bytes);
}
