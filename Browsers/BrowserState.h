#pragma once

#include "Shared/SupportedBrowser.h"

#include <QString>
#include <QStringList>

#include <optional>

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
    // Connected through the extension: whether the user let it into private windows; none
    // until a running extension said.
    std::optional<bool> privateWindowsAllowed;

    // In plain words, for the user.
    QString description() const;
    // The ways past the extension that stay open in this browser, each with the one action
    // that closes it; empty unless it is connected through the extension.
    QStringList openDoors() const;
};
