#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

// One blocked application: the desktop entry it was chosen from and what its processes are
// recognised by (see ApplicationMatcher).
struct BlockedApplication
{
    QUuid id;
    // "org.example.Game.desktop"
    QString desktopFileID;
    QString name;
    // Absolute, symbolic links resolved: the program the entry starts and, for a wrapper script,
    // the programs the script hands over to with `exec`.
    QStringList executables;
    // Wrapper scripts among what the entry starts, matched while an interpreter runs them.
    QStringList scripts;
    // The Flatpak application id; empty for an application installed otherwise.
    QString flatpakID;
    QDateTime createdAt;

    friend bool operator==(const BlockedApplication&, const BlockedApplication&) = default;
};
