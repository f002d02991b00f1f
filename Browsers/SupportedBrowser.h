#pragma once

#include <QString>
#include <QStringList>

// A browser of the Chromium family that Tarnwall's extension can be connected to.
struct SupportedBrowser
{
    // What the command line calls it: chromium, google-chrome, microsoft-edge, brave, opera.
    QString name;
    QString displayName;
    // Its configuration folder, relative to $XDG_CONFIG_HOME.
    QString configFolder;
    // The programs its package puts on PATH.
    QStringList launchers;
    // The file name of its main process's program.
    QStringList processNames;
    // How the blocking engine names it.
    QString bundleIdentifier;
};
