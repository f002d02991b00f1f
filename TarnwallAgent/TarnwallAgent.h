#pragma once

#include "ConfigurationSummary.h"
#include "Engine/EngineHost.h"
#include "StrictModeLink.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/BootClock.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "Shared/GuardRecordStore.h"
#include "Shared/LastGoodConfiguration.h"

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
        // The blocking the agent runs: the engine's ports, the activity log, the clock, the
        // processes, the notifier and the browser watch.
        EngineHost::Dependencies engine;
        std::unique_ptr<ConfigurationStore> store;
        // The copy enforced while the configuration file is unreadable.
        std::unique_ptr<LastGoodConfiguration> lastGood;
        std::function<Calendar()> calendar;
        // The guard record; the default one in the state folder when absent.
        std::unique_ptr<GuardRecordStore> guardStore;
        // Absent: changes of the wall clock are not looked for.
        std::shared_ptr<const BootClock> bootClock;
        // The wait before a requested unlock, as the application's settings hold it now.
        std::function<qint64()> unlockDelaySeconds;
        // Whether browsers no route reaches are closed also outside a lock; yes when absent.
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
    // What the blockers report; recorded through the engine host after the agent's own lines.
    void handle(const AccessibilityBlockerEvent& event) { m_engine.handle(event); }
    void handle(const ApplicationClosing& closing) { m_engine.handle(closing); }
    void logSnapshotSummaryIfNeeded();
    void writeStdout(const QString& message);

    const BlockConfigurationSnapshot& snapshot() const { return m_snapshot; }
    const std::optional<GuardRecord>& guard() const { return m_guard; }
    const UnreachableBrowserWatch* browserWatch() const { return m_engine.browserWatch(); }
    AccessibilityBlocker& blocker() { return m_engine.blocker(); }
    // Null without a process table.
    ApplicationBlocker* applicationBlocker() { return m_engine.applicationBlocker(); }
    bool isTimerRunning() const { return m_timer.isActive(); }
    // The configuration file was found unreadable: what is in force is the last good copy (or
    // the last version read), expiries are applied in memory only and nothing is written.
    bool isStoredFileUnreadable() const { return m_isStoredFileUnreadable; }

private:
    void report(const AccessibilityBlockerEvent& event);
    void report(const ApplicationClosing& closing);
    QList<BlockedSite> currentRules() const;
    QList<BlockedApplication> currentApplications() const;
    ClockReading readClocks() const;
    void fallBackToLastGood();

    std::shared_ptr<const Clock> m_clock;
    EngineHost m_engine;
    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<LastGoodConfiguration> m_lastGood;
    std::function<Calendar()> m_calendar;
    std::function<void(const QByteArray&)> m_writeLine;
    std::unique_ptr<GuardRecordStore> m_guardStore;
    std::shared_ptr<const BootClock> m_bootClock;
    std::function<qint64()> m_unlockDelaySeconds;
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
