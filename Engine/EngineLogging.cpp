/*
 * Defines the two logging categories, each showing info messages and above by default.
 */
#include "EngineLogging.h"

Q_LOGGING_CATEGORY(lcAccessibility, "io.tarnwall.Tarnwall.accessibility", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApplications, "io.tarnwall.Tarnwall.applications", QtInfoMsg)
