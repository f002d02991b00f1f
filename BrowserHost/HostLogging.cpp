/*
 * Defines the host's log category, showing info messages and above by default.
 */
#include "HostLogging.h"

Q_LOGGING_CATEGORY(lcBrowserHost, "io.tarnwall.Tarnwall.browserhost", QtInfoMsg)
