#pragma once

#include "ConfigurationSummary.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "Platform/DesktopNotifier.h"
#include "Platform/ProcessTable.h"
#include "TarnwallApp/Services/AccessibilityBlocker.h"
#include "TarnwallApp/Services/ApplicationBlocker.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// The background agent: keeps the stored configuration in force while the application is
// closed. Once a second it re-reads the configuration and applies expired pauses, locks and
// pending unlocks; its blockers enforce the rules in force, and it records blocked pages and
// closed applications.
class TarnwallAgent : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        std::unique_ptr<ConfigurationStore> store;
        std::unique_ptr<ActivityLogStore> activityLogStore;
        std::unique_ptr<AccessibilityBlocker> blocker;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;
        // The user's processes, for closing blocked applications; absent, none are closed.
        std::shared_ptr<ProcessTable> processes;
        // Where a closing is announced; absent, it is only recorded.
        std::shared_ptr<DesktopNotifier> notifier;
        // Receives each diagnostic line, encoded and ending in a line feed.
        std::function<void(const QByteArray&)> writeLine;
    };

    static constexpr int kReloadIntervalMs = 1000;

    explicit TarnwallAgent(Dependencies dependencies, QObject* parent = nullptr);

    void start();

    // One firing of the one-second timer: reload, then reconcile at that moment.
    void timerTick();
    void reloadSnapshot();
    void reconcileExpiredActivation(const QDateTime& now);
    void handle(const AccessibilityBlockerEvent& event);
    void handle(const ApplicationClosing& closing);
    void logSnapshotSummaryIfNeeded();
    void writeStdout(const QString& message);

    const BlockConfigurationSnapshot& snapshot() const { return m_snapshot; }
    AccessibilityBlocker& blocker() { return *m_blocker; }
    // Null without a process table.
    ApplicationBlocker* applicationBlocker() { return m_applicationBlocker.get(); }
    bool isTimerRunning() const { return m_timer.isActive(); }

private:
    QList<BlockedSite> currentRules() const;
    QList<BlockedApplication> currentApplications() const;

    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    std::unique_ptr<AccessibilityBlocker> m_blocker;
    std::shared_ptr<const Clock> m_clock;
    std::function<Calendar()> m_calendar;
    std::function<void(const QByteArray&)> m_writeLine;
    std::shared_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<ApplicationBlocker> m_applicationBlocker;

    BlockConfigurationSnapshot m_snapshot = BlockConfigurationSnapshot::sample();
    QTimer m_timer;
    ConfigurationSummary m_summary;
    QString m_lastSnapshotSummary;
};
