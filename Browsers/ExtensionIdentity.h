#pragma once

#include <QString>

// How the browsers know Tarnwall's extension and its native host. The id follows from the
// public key in the extension's manifest; the packing key is fixed, so the id never changes.
namespace ExtensionIdentity {
inline const QString kExtensionId = QStringLiteral("gjgcilladeleajdkbefpkpkoagpojmpa");
inline const QString kHostName = QStringLiteral("io.tarnwall.browser_host");
// "chrome-extension://<id>/", what the browser passes the host and lists in its manifest.
QString origin();
// The version in the extension's manifest, which the announcement must repeat.
QString version();
} // namespace ExtensionIdentity
