/*
 * Defines the DevTools logging category, showing info and above by default.
 */
#include "DevToolsLogging.h"

Q_LOGGING_CATEGORY(lcDevTools, "io.tarnwall.Tarnwall.devtools", QtInfoMsg)
