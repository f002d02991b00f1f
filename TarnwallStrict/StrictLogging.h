#pragma once

#include <QLoggingCategory>

// The strict-mode service's log.
Q_DECLARE_LOGGING_CATEGORY(lcStrict)
