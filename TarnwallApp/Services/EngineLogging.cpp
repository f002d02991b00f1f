/*
 * Defines the accessibility logging category, enabled from info messages up.
 */
#include "EngineLogging.h"

Q_LOGGING_CATEGORY(lcAccessibility, "io.tarnwall.Tarnwall.accessibility", QtInfoMsg)
