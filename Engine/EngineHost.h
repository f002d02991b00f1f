#pragma once

#include "Engine/AccessibilityBlocker.h"
#include "Engine/ApplicationBlocker.h"
#include "Engine/UnreachableBrowserWatch.h"
#include "Platform/BlockerPlatform.h"
#include "Platform/DesktopNotifier.h"
#include "Platform/ProcessTable.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BlockedApplication.h"
#include "Shared/BlockedSite.h"
#include "Shared/Clock.h"

#include <QObject>

#include <functional>
#include <memory>

// One program's blocking, the same in the agent, the browsers' helper and the application: the
// engine over the rules the program keeps in force, the application blocker over its
// applications, the watch of browsers no route reaches, and the record of what they did in the
// activity log (a closing is announced too). What the rules come from, and what else a program
// says about an event, stays with the program.
class EngineHost : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // The ports the engine works through.
        BlockerPlatform platform;
        std::unique_ptr<ActivityLogStore> activityLogStore;
        std::shared_ptr<const Clock> clock;
        // The user's processes, for closing blocked applications; absent, none are closed.
        std::shared_ptr<ProcessTable> processes;
        // Where a closing is announced; absent, it is only recorded.
        std::shared_ptr<DesktopNotifier> notifier;
        // Lists (and, where it may, tells of and closes) the running browsers no route reaches;
        // absent, none are looked for.
        std::unique_ptr<UnreachableBrowserWatch> browserWatch;
    };

    // What the program keeps in force, asked at each look.
    struct InForce
    {
        std::function<QList<BlockedSite>()> rules;
        // Absent: no application is closed.
        std::function<QList<BlockedApplication>()> applications;
    };

    // What the program adds to an event, called before it is recorded; and how it reports a
    // record that failed.
    struct Observers
    {
        std::function<void(const AccessibilityBlockerEvent&)> onBlockerEvent;
        std::function<void(const ApplicationClosing&)> onClosing;
        std::function<void(const QString& error)> onBlockRecordFailure;
        std::function<void(const QString& error)> onClosingRecordFailure;
    };

    explicit EngineHost(Dependencies dependencies, QObject* parent = nullptr);

    // Set once by the program, before anything can be reported.
    void setObservers(Observers observers) { m_observers = std::move(observers); }
    // Starts the engine and the application blocker (replacing earlier closures); each runs on
    // its own timer from then on.
    void start(InForce inForce);
    bool isStarted() const { return m_blocker.isMonitoring(); }

    // One pass of the browser watch; nothing without one.
    void watchBrowsers(qint64 nowMs, bool rulesInForce, bool closes);
    QList<RunningApplication> unreachableBrowsers() const;

    AccessibilityBlocker& blocker() { return m_blocker; }
    const AccessibilityBlocker& blocker() const { return m_blocker; }
    // Null without a process table.
    ApplicationBlocker* applicationBlocker() { return m_applicationBlocker.get(); }
    const UnreachableBrowserWatch* browserWatch() const { return m_browserWatch.get(); }
    // Null where none was given (some tests): nothing is recorded then.
    const ActivityLogStore* activityLogStore() const { return m_activityLogStore.get(); }
    const BlockerPlatform& platform() const { return m_platform; }

    // What the engine and the application blocker report: the program's observer hears of it,
    // then a blocked page or a closing is recorded. The blockers call these; a program's own
    // entry for an event ends here too.
    void handle(const AccessibilityBlockerEvent& event);
    void handle(const ApplicationClosing& closing);

private:
    BlockerPlatform m_platform;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<UnreachableBrowserWatch> m_browserWatch;
    Observers m_observers;
    AccessibilityBlocker m_blocker;
    std::unique_ptr<ApplicationBlocker> m_applicationBlocker;
};
