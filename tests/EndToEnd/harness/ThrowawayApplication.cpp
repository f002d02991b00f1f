/*
 * Builds a throwaway program under a test folder: bin and share/applications, plus an "other"
 * folder holding a second copy under the same file name. Both copies are the system's sleep
 * program made executable, a shell wrapper in bin runs the bin copy and prints its exit status,
 * and a desktop entry with a quoted Exec line is written into share/applications. The entry is
 * then read back through DesktopEntryCatalog, limited to this data folder, and resolved with
 * ApplicationRules at the current time, so entryCommand() and blocked() hold what that code makes
 * of the files. Any step that fails ends install() with that step's error.
 */
#include "ThrowawayApplication.h"

#include "Shared/ApplicationRules.h"
#include "Shared/DesktopEntryCatalog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
Result<void> writeExecutable(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return Result<void>::failure(QStringLiteral("cannot write ") + path);
    file.close();
    // Adds the owner's execute bit to the permissions the file was created with; the desktop entry
    // also goes through here and so ends up executable too.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return Result<void>::success();
}

Result<void> copyProgram(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Result<void>::failure(QStringLiteral("cannot read ") + from);
    // The whole program is read into memory and written out in one piece.
    return writeExecutable(to, source.readAll());
}
} // namespace

Result<ThrowawayApplication> ThrowawayApplication::install(const QString& folder)
{
    using R = Result<ThrowawayApplication>;
    ThrowawayApplication installed;
    installed.m_binFolder = QDir(folder).filePath(QStringLiteral("bin"));
    installed.m_dataFolder = QDir(folder).filePath(QStringLiteral("share"));
    const QString otherFolder = QDir(folder).filePath(QStringLiteral("other"));
    // mkpath also creates share itself on the way to share/applications.
    const QStringList folders{installed.m_binFolder, installed.m_dataFolder + QStringLiteral("/applications"),
                              otherFolder};
    for (const QString& path : folders) {
        if (!QDir().mkpath(path))
            return R::failure(QStringLiteral("cannot create ") + path);
    }
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty())
        return R::failure(QStringLiteral("no sleep program to copy"));
    installed.m_lookAlike = otherFolder + u'/' + QLatin1String(kProgramName);
    // Two copies of the same bytes: the one in bin that the entry names, and the look-alike in
    // other with the same file name.
    const QStringList copies{installed.program(), installed.m_lookAlike};
    for (const QString& copy : copies) {
        if (Result<void> copied = copyProgram(sleep, copy); !copied)
            return R::failure(copied.error());
    }
    // Starts the program as a child and says how it ended ("status=143" after SIGTERM).
    const QByteArray script = "#!/bin/sh\n\"" + QFile::encodeName(installed.program()) +
                              "\" \"$@\"\necho \"status=$?\"\n";
    if (Result<void> written = writeExecutable(installed.wrapperScript(), script); !written)
        return R::failure(written.error());

    // The Exec line passes 600 and the %U field code after the quoted program path.
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Test Game\nName[zh_CN]=测试游戏\nExec=\"" +
                             QFile::encodeName(installed.program()) + "\" 600 %U\nIcon=applications-games\n";
    if (Result<void> written = writeExecutable(
            installed.m_dataFolder + QStringLiteral("/applications/") + QLatin1String(kDesktopFileID), entry);
        !written)
        return R::failure(written.error());

    const Result<DesktopEntry> found =
        DesktopEntryCatalog({installed.m_dataFolder}, DesktopEntry::preferredLocales(QStringLiteral("C")))
            .find(QLatin1String(kDesktopFileID));
    if (!found)
        return R::failure(found.error());
    installed.m_entryCommand = found->exec;
    // Resolution takes the current UTC time, so blocked() reflects the moment of install.
    Result<BlockedApplication> resolved = ApplicationRules::resolve(found.value(), QDateTime::currentDateTimeUtc());
    if (!resolved)
        return R::failure(resolved.error());
    installed.m_blocked = std::move(resolved).value();
    return installed;
}
