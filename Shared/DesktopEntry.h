#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// An application's desktop entry (`applications/*.desktop` in the XDG data folders), as far as
// a menu and the application blocker need it.
struct DesktopEntry
{
    // The path below the applications folder with "/" as "-": "org.example.Game.desktop".
    QString desktopFileID;
    QString filePath;
    QString type;
    // In the first of the preferred languages the entry has, else the untranslated name.
    QString name;
    QString icon;
    // The command with its quoting undone and its field codes (%f, %U, ...) dropped.
    QStringList exec;
    QString tryExec;
    // From "X-Flatpak", which Flatpak writes into the entries it exports.
    QString flatpakID;
    bool hidden = false;
    bool noDisplay = false;

    // Only the [Desktop Entry] group is read. Fails when it is missing, or when Exec cannot be
    // split (an unterminated quote).
    static Result<DesktopEntry> parse(const QByteArray& bytes, const QString& desktopFileID,
                                      const QStringList& preferredLocales);
    // The arguments of an Exec value: quoted arguments are one, field codes are dropped and
    // "%%" is a percent sign. Fails on an unterminated quote.
    static Result<QStringList> splitExec(const QString& exec);
    // Simplified Chinese first, then the user's own language: "zh_CN", "zh_Hans", "zh", then
    // e.g. "de_AT", "de".
    static QStringList preferredLocales(const QString& userLocaleName);
    // Whether a menu would show it: an application, neither hidden nor marked NoDisplay, whose
    // TryExec program (when named) is installed.
    bool isShownInMenus() const;
};
