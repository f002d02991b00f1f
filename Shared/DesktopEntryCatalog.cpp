/*
 * Finds desktop entries in the XDG data folders. systemDataFolders and defaultLocales derive the
 * search folders and name languages from the environment. allEntries walks each folder's
 * applications tree, applications narrows that to menu-visible entries sorted by name, and find
 * resolves a single desktop file id. Earlier folders take precedence: an id found in one folder
 * hides the same id in later ones.
 */
#include "DesktopEntryCatalog.h"

#include <QFile>
#include <QFileInfo>

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {
// Larger files are skipped just like unreadable ones.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

QString applicationsFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("applications"));
}

std::optional<DesktopEntry> readEntry(const QString& path, const QString& id, const QStringList& locales)
{
    QFile file(path);
    // A file that cannot be opened, is too large or fails to parse all give none, so callers
    // cannot tell these cases apart.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes)
        return std::nullopt;
    Result<DesktopEntry> entry = DesktopEntry::parse(file.readAll(), id, locales);
    if (!entry)
        return std::nullopt;
    DesktopEntry parsed = std::move(entry).value();
    parsed.filePath = path;
    return parsed;
}
} // namespace

QStringList DesktopEntryCatalog::systemDataFolders()
{
    QStringList folders;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // The user's folder comes first, so user entries shadow system ones. Repeated folders keep
    // their first position.
    folders.append(home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& folder : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QStringList DesktopEntryCatalog::defaultLocales()
{
    // LC_ALL overrides LC_MESSAGES, and QLocale's name is used only when both are empty.
    const QString messages = qEnvironmentVariable("LC_ALL", qEnvironmentVariable("LC_MESSAGES"));
    return DesktopEntry::preferredLocales(messages.isEmpty() ? QLocale().name() : messages);
}

DesktopEntryCatalog::DesktopEntryCatalog(QStringList dataFolders, QStringList preferredLocales)
    : m_dataFolders(std::move(dataFolders)), m_preferredLocales(std::move(preferredLocales))
{}

QList<DesktopEntry> DesktopEntryCatalog::allEntries() const
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& dataFolder : m_dataFolders) {
        const QString root = applicationsFolder(dataFolder);
        QDirIterator files(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths.append(files.next());
        // Sorting makes the choice between clashing ids repeatable. "a-b.desktop" and
        // "a/b.desktop" both become id "a-b.desktop", and the first wins because '-' sorts before
        // '/'.
        paths.sort();
        for (const QString& path : paths) {
            const QString id = QDir(root).relativeFilePath(path).replace(u'/', u'-');
            // The id is marked seen before parsing, so a broken entry in an earlier folder still
            // hides a good one with the same id later.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (std::optional<DesktopEntry> entry = readEntry(path, id, m_preferredLocales))
                entries.append(std::move(*entry));
        }
    }
    return entries;
}

QList<DesktopEntry> DesktopEntryCatalog::applications() const
{
    QList<DesktopEntry> shown = allEntries();
    shown.removeIf([](const DesktopEntry& entry) { return !entry.isShownInMenus(); });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // stable_sort keeps the folder-and-path order for names the case-insensitive collator finds
    // equal.
    std::stable_sort(shown.begin(), shown.end(), [&collator](const DesktopEntry& a, const DesktopEntry& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return shown;
}

Result<DesktopEntry> DesktopEntryCatalog::find(const QString& desktopFileID) const
{
    // An id names a file below an applications folder, never a path leading out of it.
    if (!desktopFileID.endsWith(QStringLiteral(".desktop")) || desktopFileID.contains(u'/') ||
        desktopFileID.startsWith(u'.'))
        return Result<DesktopEntry>::failure(
            QStringLiteral("\"%1\" is not a desktop file id (like org.example.Game.desktop)").arg(desktopFileID));
    for (const QString& dataFolder : m_dataFolders) {
        const QString root = applicationsFolder(dataFolder);
        // "org.example-Game.desktop" may be "org.example/Game.desktop": try each "-" as a folder.
        QStringList candidates{desktopFileID};
        // Each candidate turns only one dash into a folder. "a-b-c.desktop" tries "a/b-c.desktop"
        // and "a-b/c.desktop", never "a/b/c.desktop".
        for (qsizetype dash = desktopFileID.indexOf(u'-'); dash >= 0; dash = desktopFileID.indexOf(u'-', dash + 1)) {
            QString nested = desktopFileID;
            nested[dash] = u'/';
            candidates.append(nested);
        }
        for (const QString& candidate : candidates) {
            const QString path = QDir(root).filePath(candidate);
            // The exact name is tried before the nested forms, and earlier folders before later
            // ones; the first existing file decides.
            if (!QFileInfo(path).isFile())
                continue;
            std::optional<DesktopEntry> entry = readEntry(path, desktopFileID, m_preferredLocales);
            // A file that exists but cannot be read or parsed ends the search here, without trying
            // later folders.
            if (!entry)
                return Result<DesktopEntry>::failure(QStringLiteral("%1 is not a readable desktop entry").arg(path));
            // Hidden entries are refused, but NoDisplay and TryExec are not checked here.
            if (entry->hidden)
                return Result<DesktopEntry>::failure(QStringLiteral("%1 is hidden").arg(desktopFileID));
            return std::move(*entry);
        }
    }
    return Result<DesktopEntry>::failure(
        QStringLiteral("no desktop entry %1 in %2").arg(desktopFileID, m_dataFolders.join(u':')));
}
