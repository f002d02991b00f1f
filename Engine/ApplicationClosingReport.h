#pragma once

#include "ApplicationBlocker.h"
#include "Platform/DesktopNotifier.h"
#include "Shared/ActivityLogStore.h"

#include <QDateTime>
#include <QObject>

#include <functional>

// What both programs do after closing an application: record it in the activity log and show
// one notice. When both closed the same processes, the one that records it first shows the
// notice; the other leaves it. A failed record still shows the notice.
namespace ApplicationClosingReport {
QString summary(const QString& applicationName);
QString body();

void report(ActivityLogStore& log, DesktopNotifier* notifier, QObject* context,
            const ApplicationClosing& closing, const QDateTime& at,
            std::function<void(const QString&)> onRecordFailure);
} // namespace ApplicationClosingReport
