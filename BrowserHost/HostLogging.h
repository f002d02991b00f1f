#pragma once

#include <QLoggingCategory>

// The native host's log, on standard error, which the browser keeps in its own log.
Q_DECLARE_LOGGING_CATEGORY(lcBrowserHost)
