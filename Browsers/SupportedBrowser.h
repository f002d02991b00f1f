#pragma once

#include <QString>
#include <QStringList>

// A browser that Tarnwall's extension can be connected to.
struct SupportedBrowser
{
    enum class Family
    {
        // Connected per user through its "External Extensions" and "NativeMessagingHosts" folders.
        Chromium,
        // Connected for every user: Firefox loads unsigned extensions only from its system folder.
        Firefox,
    };

    // What the command line calls it: chromium, google-chrome, microsoft-edge, brave, opera,
    // firefox-esr.
    QString name;
    QString displayName;
    // Its configuration folder, relative to $XDG_CONFIG_HOME (Chromium family only).
    QString configFolder;
    // The programs its package puts on PATH.
    QStringList launchers;
    // The file name of its main process's program.
    QStringList processNames;
    // How the blocking engine names it.
    QString bundleIdentifier;
    Family family = Family::Chromium;
};
