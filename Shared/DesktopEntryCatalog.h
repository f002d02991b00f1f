#pragma once

#include "DesktopEntry.h"
#include "Result.h"

#include <QList>
#include <QStringList>

// The applications installed for this user, found as a menu finds them: every
// `applications/*.desktop` below the XDG data folders, an id found in an earlier folder hiding
// the same id in later ones, and a hidden entry hiding it altogether.
class DesktopEntryCatalog
{
public:
    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    static QStringList systemDataFolders();

    explicit DesktopEntryCatalog(QStringList dataFolders = systemDataFolders(),
                                 QStringList preferredLocales = defaultLocales());

    // What a menu would show, by name. Unreadable entries are left out.
    QList<DesktopEntry> applications() const;
    // The entry with this id (shown in menus or not); an error says why there is none.
    Result<DesktopEntry> find(const QString& desktopFileID) const;

    static QStringList defaultLocales();

private:
    // Every entry by id, the first folder winning; hidden ones included.
    QList<DesktopEntry> allEntries() const;

    QStringList m_dataFolders;
    QStringList m_preferredLocales;
};
