#pragma once

#include <QString>

// The application's reverse-DNS identifier: the logging subsystem of both programs and the
// stem of the agent's service label.
inline const QString AppIdentifier = QStringLiteral("io.tarnwall.Tarnwall");

// Folder name used under the XDG configuration and state folders.
inline const QString AppDataFolderName = QStringLiteral("tarnwall");
