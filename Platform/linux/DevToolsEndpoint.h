#pragma once

#include <QString>
#include <QtGlobal>

// Where a browser answers the DevTools protocol. The host is always the loopback address:
// nothing else is ever connected to.
struct DevToolsEndpoint
{
    quint16 port = 0;
    // The browser's WebSocket path ("/devtools/browser/<id>"); empty when only the port is
    // known and the path has to be asked for.
    QString browserPath;

    friend bool operator==(const DevToolsEndpoint&, const DevToolsEndpoint&) = default;
};
