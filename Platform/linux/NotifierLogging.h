#pragma once

#include <QLoggingCategory>

// Desktop notices that could not be shown.
Q_DECLARE_LOGGING_CATEGORY(lcNotifier)
