/*
 * Defines the service's log category, showing info messages and above by default.
 */
#include "StrictLogging.h"

Q_LOGGING_CATEGORY(lcStrict, "io.tarnwall.Tarnwall.strict", QtInfoMsg)
