#pragma once

#include <QString>
#include <QStringList>

// How the browsers know Tarnwall's extension and its native host. The id follows from the
// public key in the extension's manifest; the packing key is fixed, so the id never changes.
namespace ExtensionIdentity {
inline const QString kExtensionId = QStringLiteral("gjgcilladeleajdkbefpkpkoagpojmpa");
inline const QString kHostName = QStringLiteral("io.tarnwall.browser_host");
// Firefox knows the same extension by the id its manifest sets for it.
inline const QString kFirefoxExtensionId = QStringLiteral(TARNWALL_FIREFOX_EXTENSION_ID);
// "chrome-extension://<id>/", what the browser passes the host and lists in its manifest.
QString origin();
// Whether a host started with these arguments was started for Tarnwall's extension. Chromium
// passes the extension's origin first; Firefox passes the host manifest's path, then the id.
bool startedForExtension(const QStringList& arguments);
// The version in the extension's manifest, which the announcement must repeat.
QString version();
} // namespace ExtensionIdentity
