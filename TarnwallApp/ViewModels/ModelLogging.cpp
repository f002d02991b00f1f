/*
 * Defines the model's log category; debug messages are off by default.
 */
#include "ModelLogging.h"

Q_LOGGING_CATEGORY(lcModel, "io.tarnwall.Tarnwall.model", QtInfoMsg)
