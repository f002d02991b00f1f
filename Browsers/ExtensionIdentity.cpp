/*
 * Builds the extension's Chromium-family origin and its version from built-in values, and tells
 * from a host's arguments whether either browser family started it for this extension.
 */
#include "ExtensionIdentity.h"

QString ExtensionIdentity::origin()
{
    return QStringLiteral("chrome-extension://") + kExtensionId + u'/';
}

QString ExtensionIdentity::version()
{
    return QStringLiteral(TARNWALL_EXTENSION_VERSION);
}

bool ExtensionIdentity::startedForExtension(const QStringList& arguments)
{
    if (arguments.size() >= 2 && arguments.at(1) == origin())
        return true;
    return arguments.size() >= 3 && arguments.at(2) == kFirefoxExtensionId;
}
