/*
 * Defines the agent log category; debug messages are off by default.
 */
#include "AgentLogging.h"

Q_LOGGING_CATEGORY(lcAgent, "io.tarnwall.Tarnwall.agent", QtInfoMsg)
