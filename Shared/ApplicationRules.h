#pragma once

#include "BlockedApplication.h"
#include "DesktopEntry.h"
#include "Result.h"

#include <QDateTime>
#include <QStringList>

// What a desktop entry becomes as a blocked application, and which entries cannot be blocked:
// Tarnwall itself, the browsers (their sites are blocked instead), and the desktop's own
// programs and shells, whose closing would end the session or everything started from it.
namespace ApplicationRules {
// The programs an entry starts. `Exec` is looked through: `env` and its settings, `sh -c`,
// `flatpak run`; a program without a folder is looked up in `searchPath` (PATH when empty).
// A wrapper script is kept as a script, and the programs it hands over to with `exec` are
// resolved too. Fails with one line for the user when the entry cannot be blocked.
Result<BlockedApplication> resolve(const DesktopEntry& entry, const QDateTime& at,
                                   const QStringList& searchPath = {});
} // namespace ApplicationRules
