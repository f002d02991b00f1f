#pragma once

#include "Shared/SupportedBrowser.h"

#include <QString>

// What a browser's row and `tarnwallctl browsers` say about it.
struct BrowserState
{
    enum class Connection
    {
        NotInstalled,
        NotRunning,
        Running,
        // The extension's host is running for it.
        ThroughExtension,
        // Started with the debugging switch, so the DevTools bridge reaches it.
        ThroughDebuggingSwitch,
        // The user removed the extension on the browser's extensions page; the browser will not
        // install it again by itself.
        ExtensionRemoved,
    };

    SupportedBrowser browser;
    Connection connection = Connection::NotInstalled;
    // The announcement and the host manifest are written for this user.
    bool isSetUp = false;

    // In plain words, for the user.
    QString description() const;
};
