#pragma once

#include <QLoggingCategory>

// The application's views and shell: subsystem AppIdentifier, category "ui".
Q_DECLARE_LOGGING_CATEGORY(lcUi)
