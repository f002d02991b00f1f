#pragma once

#include <QLoggingCategory>

// The application model's log: subsystem AppIdentifier, category "model".
Q_DECLARE_LOGGING_CATEGORY(lcModel)
