/*
 * Defines lcUi. Its debug messages stay off unless logging rules enable them.
 */
#include "UiLogging.h"

Q_LOGGING_CATEGORY(lcUi, "io.tarnwall.Tarnwall.ui", QtInfoMsg)
