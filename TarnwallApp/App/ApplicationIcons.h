#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

// The icons of desktop entries: an "Icon" value that is a path is the file; a name is looked up
// in the icon theme, then in the hicolor theme and pixmaps folders of the XDG data folders
// (offscreen and on desktops without a platform theme, Qt knows no theme). Kept per name.
class ApplicationIcons
{
public:
    explicit ApplicationIcons(QStringList dataFolders);

    // A generic application symbol when there is none.
    QIcon icon(const QString& iconValue);

private:
    QIcon find(const QString& iconValue) const;

    QStringList m_dataFolders;
    QHash<QString, QIcon> m_cache;
};
