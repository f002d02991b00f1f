#pragma once

#include <QString>
#include <QStringList>

// A browser as Tarnwall knows it: one row of the browser table (BrowserCatalog).
struct SupportedBrowser
{
    enum class Family
    {
        // Connected per user through its "External Extensions" and "NativeMessagingHosts"
        // folders; its tabs are reached through the debugging switch too.
        Chromium,
        // Connected for every user: Firefox ESR loads unsigned extensions only from its system
        // folder.
        Firefox,
        // A browser Tarnwall has no route into: during a lock it is told of and closed.
        Unreachable,
    };

    // What the command line calls it: chromium, google-chrome, microsoft-edge, brave, opera,
    // firefox-esr.
    QString name;
    QString displayName;
    // Its own reverse-DNS identifier, how the engine and the lock's watch name it. No two
    // browsers share one.
    QString bundleIdentifier;
    Family family = Family::Chromium;
    // The file names of its main process's program.
    QStringList processNames;
    // The programs its package puts on PATH.
    QStringList launchers;
    // Programs of its other release channels, which start the same browser.
    QStringList channelPrograms;
    // Its configuration folder, relative to $XDG_CONFIG_HOME (Chromium family only).
    QString configFolder;
    // Its Flatpak application id, if it is published as one.
    QString flatpakId;
    // The system-wide folder its package reads native-messaging host manifests from; empty where
    // none is documented.
    QString systemHostManifestFolder;
    // The system-wide folders (Chromium family) or files (Firefox) an administrator's managed
    // policies are read from, for each of its packages; empty where none is documented.
    QStringList managedPolicyPaths;

    // Every program name that starts it: processes, launchers and channels.
    QStringList programs() const { return processNames + launchers + channelPrograms; }
};
