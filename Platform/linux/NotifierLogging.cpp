/*
 * Defines the notifier logging category, enabled from info messages up by default.
 */
#include "NotifierLogging.h"

Q_LOGGING_CATEGORY(lcNotifier, "io.tarnwall.Tarnwall.notifier", QtInfoMsg)
