#pragma once

#include "ConfigurationSummary.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "TarnwallApp/Services/AccessibilityBlocker.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// The background agent: keeps the stored configuration in force while the application is
// closed. Once a second it re-reads the configuration and applies expired pauses, locks and
// pending unlocks; its blocker enforces the rules in force and it records blocked pages.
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
    void logSnapshotSummaryIfNeeded();
    void writeStdout(const QString& message);

    const BlockConfigurationSnapshot& snapshot() const { return m_snapshot; }
    AccessibilityBlocker& blocker() { return *m_blocker; }
    bool isTimerRunning() const { return m_timer.isActive(); }

private:
    QList<BlockedSite> currentRules() const;

    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    std::unique_ptr<AccessibilityBlocker> m_blocker;
    std::shared_ptr<const Clock> m_clock;
    std::function<Calendar()> m_calendar;
    std::function<void(const QByteArray&)> m_writeLine;

    BlockConfigurationSnapshot m_snapshot = BlockConfigurationSnapshot::sample();
    QTimer m_timer;
    ConfigurationSummary m_summary;
    QString m_lastSnapshotSummary;
};
