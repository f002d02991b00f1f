#pragma once

#include <QString>
#include <QStringList>

// Where the agent program lives relative to the running application.
namespace AgentExecutable {
// In order: the application bundle's helpers folder (macOS), beside the application, the
// build tree's agent folder, and the install prefix's libexec folder.
QStringList candidates(const QString& applicationFolder);
// The first candidate that exists; when none does, where a shipped copy belongs.
QString locate(const QString& applicationFolder);
} // namespace AgentExecutable
