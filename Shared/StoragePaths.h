#pragma once

#include <QString>

// Where the programs keep their files, after the XDG base directory rules.
namespace StoragePaths {
// $XDG_CONFIG_HOME/tarnwall (default ~/.config/tarnwall).
QString configurationFolder();
// $XDG_STATE_HOME/tarnwall (default ~/.local/state/tarnwall).
QString stateFolder();
} // namespace StoragePaths
