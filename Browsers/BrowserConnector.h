#pragma once

#include "ExtensionFiles.h"
#include "Shared/Result.h"
#include "Shared/SupportedBrowser.h"

#include <QString>

// Connects a browser to Tarnwall for this user, with no root: an announcement in the browser's
// "External Extensions" folder makes it install the packed extension on its next start, and a
// manifest in its "NativeMessagingHosts" folder lets that extension start the host. Both files
// name absolute paths. Connecting again rewrites the same files; disconnecting removes them,
// and the browser removes the extension on its next start.
class BrowserConnector
{
public:
    BrowserConnector(QString configHome, ExtensionFiles files);

    Result<void> connect(const SupportedBrowser& browser) const;
    Result<void> disconnect(const SupportedBrowser& browser) const;
    // Both files are there.
    bool isConnected(const SupportedBrowser& browser) const;

    QString browserFolder(const SupportedBrowser& browser) const;
    QString announcementPath(const SupportedBrowser& browser) const;
    QString hostManifestPath(const SupportedBrowser& browser) const;

private:
    QString m_configHome;
    ExtensionFiles m_files;
};
