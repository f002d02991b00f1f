#pragma once

#include <QLoggingCategory>

// The DevTools bridge: connections to the browsers, drops and reconnections.
Q_DECLARE_LOGGING_CATEGORY(lcDevTools)
