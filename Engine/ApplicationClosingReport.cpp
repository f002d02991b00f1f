/*
 * Records a closing in the activity log, then decides on the notice from how the record went; the
 * decision runs in a callback tied to the context object.
 */
#include "ApplicationClosingReport.h"

#include <QCoreApplication>
#include <QPointer>

QString ApplicationClosingReport::summary(const QString& applicationName)
{
    return QCoreApplication::translate("ApplicationClosingReport", "已关闭“%1”").arg(applicationName);
}

QString ApplicationClosingReport::body()
{
    return QCoreApplication::translate("ApplicationClosingReport", "屏蔽生效期间不能使用这个应用。");
}

void ApplicationClosingReport::report(ActivityLogStore& log, DesktopNotifier* notifier, QObject* context,
                                      const ApplicationClosing& closing, const QDateTime& at,
                                      std::function<void(const QString&)> onRecordFailure)
{
    const QString name = closing.application.name;
    // The first process id is the closing's root; value(0) yields 0 when the list is empty.
    const ClosedApplication closed{closing.application.desktopFileID, closing.processIDs.value(0)};
    log.recordApplicationClosing(name, closed, at)
        .then(context, [notifier, name, onRecordFailure = std::move(onRecordFailure)](
                           const Result<std::optional<BlockActivity>>& recorded) {
            // A failed record is reported and still falls through to the notice; a record that
            // yields no entry ends here without one.
            if (!recorded)
                onRecordFailure(recorded.error());
            else if (!recorded.value())
                return;
            if (notifier)
                notifier->notify(summary(name), body());
        });
}
