#pragma once

#include <QString>

// Where the programs keep their files, after the XDG base directory rules.
namespace StoragePaths {
// $XDG_CONFIG_HOME/tarnwall (default ~/.config/tarnwall).
QString configurationFolder();
// $XDG_STATE_HOME/tarnwall (default ~/.local/state/tarnwall).
QString stateFolder();
// $XDG_RUNTIME_DIR/tarnwall, for what lives only while the user is logged in; the state folder
// when the variable is not set.
QString runtimeFolder();
} // namespace StoragePaths
