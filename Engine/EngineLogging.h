#pragma once

#include <QLoggingCategory>

// The engine's log: subsystem AppIdentifier, category "accessibility". Debug lines are off
// unless QT_LOGGING_RULES switches them on: the engine writes several a second.
Q_DECLARE_LOGGING_CATEGORY(lcAccessibility)
// The application blocker's: what it closed.
Q_DECLARE_LOGGING_CATEGORY(lcApplications)
