#pragma once

#include "BlockConfigurationSnapshot.h"

#include <functional>

// One change to the configuration, kept as an operation rather than as its result, so that it
// can be made again on a version of the file that another writer changed in the meantime.
// Answers false when the change is refused on the configuration it is given (a site already
// there, sites removed under a lock, nothing expired); that configuration is then left as it was.
// Edits carry what they need by value: a save may make them on another thread.
using ConfigurationEdit = std::function<bool(BlockConfigurationSnapshot&)>;
