#pragma once

#include <QLoggingCategory>

// The agent's log: subsystem AppIdentifier, category "agent".
Q_DECLARE_LOGGING_CATEGORY(lcAgent)
