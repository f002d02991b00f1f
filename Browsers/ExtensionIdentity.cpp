#include "ExtensionIdentity.h"

QString ExtensionIdentity::origin()
{
    return QStringLiteral("chrome-extension://") + kExtensionId + u'/';
}

QString ExtensionIdentity::version()
{
    return QStringLiteral(TARNWALL_EXTENSION_VERSION);
}
