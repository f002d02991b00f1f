#pragma once

#include "ConfigurationSummary.h"
#include "StrictModeLink.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/BootClock.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "Shared/GuardRecordStore.h"
#include "Shared/LastGoodConfiguration.h"
#include "Platform/DesktopNotifier.h"
#include "Platform/ProcessTable.h"
#include "TarnwallApp/Services/AccessibilityBlocker.h"
#include "TarnwallApp/Services/ApplicationBlocker.h"
#include "TarnwallApp/Services/UnreachableBrowserWatch.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// The background agent: keeps the stored configuration in force while the application is
// closed. Once a second it re-reads the configuration, holds it to the lock in force (the guard
// record), moves the lock's instants past a change of the wall clock, and applies expired
// pauses, locks and pending unlocks; its blockers enforce the rules in force and it records
// blocked pages and closed applications.
class TarnwallAgent : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        std::unique_ptr<ConfigurationStore> store;
        std::unique_ptr<ActivityLogStore> activityLogStore;
        // The copy enforced while the configuration file is unreadable.
        std::unique_ptr<LastGoodConfiguration> lastGood;
        std::unique_ptr<AccessibilityBlocker> blocker;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;
        // The user's processes, for closing blocked applications; absent, none are closed.
        std::shared_ptr<ProcessTable> processes;
        // Where a closing is announced; absent, it is only recorded.
        std::shared_ptr<DesktopNotifier> notifier;
        // The guard record; the default one in the state folder when absent.
        std::unique_ptr<GuardRecordStore> guardStore;
        // Absent: changes of the wall clock are not looked for.
        std::shared_ptr<const BootClock> bootClock;
        // The wait before a requested unlock, as the application's settings hold it now.
        std::function<qint64()> unlockDelaySeconds;
        // Absent: browsers no route reaches are not looked for.
        std::unique_ptr<UnreachableBrowserWatch> browserWatch;
        // Whether such browsers are closed also outside a lock; yes when absent.
        std::function<bool()> closesOutsideLocks;
        // Receives each diagnostic line, encoded and ending in a line feed.
        std::function<void(const QByteArray&)> writeLine;
        // Absent: locks are not handed to the strict-mode service.
        std::unique_ptr<StrictModeLink> strictMode;
    };

    static constexpr int kReloadIntervalMs = 1000;

    explicit TarnwallAgent(Dependencies dependencies, QObject* parent = nullptr);

    void start();

    // One firing of the one-second timer: reload, then reconcile at that moment.
    void timerTick();
    void reloadSnapshot();
    void reconcileExpiredActivation(const QDateTime& now);
    // Moves the lock past a change of the wall clock, then puts back what a stored change took
    // from the lock in force. Runs before expiry is checked.
    // False when the restored configuration could not be saved.
    bool holdLock(const ClockReading& reading);
    // Keeps the guard record up to date with the configuration now accepted.
    void recordGuard(const ClockReading& reading, bool clockMoved);
    // Tells of and, when closing applies, closes browsers that no route reaches.
    void watchBrowsers(const ClockReading& reading);
    void handle(const AccessibilityBlockerEvent& event);
    void handle(const ApplicationClosing& closing);
    void logSnapshotSummaryIfNeeded();
    void writeStdout(const QString& message);

    const BlockConfigurationSnapshot& snapshot() const { return m_snapshot; }
    const std::optional<GuardRecord>& guard() const { return m_guard; }
    const UnreachableBrowserWatch* browserWatch() const { return m_browserWatch.get(); }
    AccessibilityBlocker& blocker() { return *m_blocker; }
    // Null without a process table.
    ApplicationBlocker* applicationBlocker() { return m_applicationBlocker.get(); }
    bool isTimerRunning() const { return m_timer.isActive(); }
    // The configuration file was found unreadable: what is in force is the last good copy (or
    // the last version read), expiries are applied in memory only and nothing is written.
    bool isStoredFileUnreadable() const { return m_isStoredFileUnreadable; }

private:
    QList<BlockedSite> currentRules() const;
    QList<BlockedApplication> currentApplications() const;
    ClockReading readClocks() const;
    void fallBackToLastGood();

    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    std::unique_ptr<LastGoodConfiguration> m_lastGood;
    std::unique_ptr<AccessibilityBlocker> m_blocker;
    std::shared_ptr<const Clock> m_clock;
    std::function<Calendar()> m_calendar;
    std::function<void(const QByteArray&)> m_writeLine;
    std::shared_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<ApplicationBlocker> m_applicationBlocker;
    std::unique_ptr<GuardRecordStore> m_guardStore;
    std::shared_ptr<const BootClock> m_bootClock;
    std::function<qint64()> m_unlockDelaySeconds;
    std::unique_ptr<UnreachableBrowserWatch> m_browserWatch;
    std::function<bool()> m_closesOutsideLocks;
    std::unique_ptr<StrictModeLink> m_strictMode;

    // What the configuration is held to; none until the first pass accepts one.
    std::optional<GuardRecord> m_guard;
    // The clocks at the previous pass, to tell a change of the wall clock.
    std::optional<ClockReading> m_lastReading;

    BlockConfigurationSnapshot m_snapshot = BlockConfigurationSnapshot::sample();
    bool m_hasLoadedSnapshot = false;
    bool m_isStoredFileUnreadable = false;
    QTimer m_timer;
    ConfigurationSummary m_summary;
    QString m_lastSnapshotSummary;
};
