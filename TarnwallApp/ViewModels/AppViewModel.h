#pragma once

#include "Platform/BlockerPlatform.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "TarnwallApp/Services/AccessibilityBlocker.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The application's one state object: the configuration in memory, its one-second clock, every
// operation that changes the configuration, the texts derived from it, and the application's own
// blocker. Views observe the two change signals and call the operations; they never edit the
// snapshot themselves. Everything runs on the thread that owns the model.
class AppViewModel : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        std::unique_ptr<ConfigurationStore> store;
        std::unique_ptr<ActivityLogStore> activityLogStore;
        // The model's blocker works through these; the workspace also opens the settings page.
        BlockerPlatform blockerPlatform;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;
        // A time of day in the user's short time style.
        std::function<QString(QTime)> formatShortTime;
        // Receives each diagnostic line, encoded and ending in a line feed.
        std::function<void(const QByteArray&)> writeLine;
    };

    static constexpr int kClockIntervalMs = 1000;
    static constexpr qint64 kPermissionWarningIntervalMs = 10'000;
    static constexpr int kMaxActivityEntries = 200;

    explicit AppViewModel(Dependencies dependencies, QObject* parent = nullptr);

    const BlockConfigurationSnapshot& snapshot() const { return m_snapshot; }
    const QDateTime& now() const { return m_now; }

    // Derived at `now` with the user's current calendar.
    bool isBlockingActive() const;
    // A duration lock in force, or a schedule window in force.
    bool isDurationLockActive() const;
    // The enabled schedule window in force at `now`, if any.
    std::optional<ScheduleWindow> activeSchedule() const;
    QString statusTitle() const;
    QString statusSubtitle() const;
    QString menuBarIconName() const;
    // While blocking is active with a lock end set: the time left, 0 to 48 hours. Else none.
    std::optional<qint64> remainingLockMs() const;

    // Sorted by code point, stable.
    QList<BlockedSite> sites() const;
    QList<ScheduleWindow> schedules() const;
    // The rules in force at `now`, by domain; also what the blocker enforces.
    QList<BlockedSite> effectiveBlockedSites() const;

    // Reads and reconciles the stored configuration; starts the clock and the blocker once.
    void load();

    void startDurationLock(double hours);
    void updateDurationLock(double hours);
    void requestStopDurationLock(double cancelDelayHours);
    void stopDurationLock();
    void toggleEnabled();
    void pause(int minutes);

    void addSite(const QString& domain, bool includesSubdomains);
    void deleteSites(const QSet<QUuid>& ids);
    void addDailySchedule();
    void updateSchedule(const ScheduleWindow& window);
    void deleteSchedule(const QUuid& id);

    void requestAccessibilityPermission();

    // One firing of the one-second clock. The timer calls it; tests may too.
    void clockTick();
    // What the blocker reports, handed over by its event closure.
    void handleAccessibilityEvent(const AccessibilityBlockerEvent& event);

    bool hasStartedClock() const { return m_hasStartedClock; }
    bool hasStartedAccessibilityBlocker() const { return m_hasStartedAccessibilityBlocker; }
    // Whether saves may reach the store: only after a load has succeeded.
    bool hasLoadedSnapshot() const { return m_hasLoadedSnapshot; }
    bool isClockRunning() const { return m_clockTimer.isActive(); }
    AccessibilityBlocker& accessibilityBlocker() { return m_accessibilityBlocker; }

Q_SIGNALS:
    void snapshotChanged();
    void nowChanged();

private:
    void setSnapshot(BlockConfigurationSnapshot snapshot);
    void setNow(const QDateTime& instant);
    // Replaces the snapshot with an edited copy and saves it.
    void commit(BlockConfigurationSnapshot changed);
    // Replaces the activation state with what a rule decided and saves.
    void applyActivation(ActivationState activation);
    void reconcileExpiredActivation(const QDateTime& at);
    void persistAndRefresh();
    void startClockIfNeeded();
    void startAccessibilityBlockerIfNeeded();
    void openAccessibilitySettings();
    QUuid schedulePresetID(BlockConfigurationSnapshot& snapshot) const;
    QString shortTime(const QDateTime& instant) const;
    const QList<BlockedSite>& sortedByDomain(const QList<BlockedSite>& sites) const;
    void writeStdout(const QString& message);

    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    BlockerPlatform m_blockerPlatform;
    std::shared_ptr<const Clock> m_clock;
    std::function<Calendar()> m_calendar;
    std::function<QString(QTime)> m_formatShortTime;
    std::function<void(const QByteArray&)> m_writeLine;

    BlockConfigurationSnapshot m_snapshot = BlockConfigurationSnapshot::sample();
    QDateTime m_now;

    AccessibilityBlocker m_accessibilityBlocker;
    QTimer m_clockTimer;
    bool m_hasStartedAccessibilityBlocker = false;
    bool m_hasStartedClock = false;
    bool m_hasLoadedSnapshot = false;
    std::optional<QDateTime> m_lastPermissionWarningAt;
    // The last list sorted for the views and the blocker, and the list it was sorted from.
    mutable QList<BlockedSite> m_sortedSitesSource;
    mutable QList<BlockedSite> m_sortedSites;
};
