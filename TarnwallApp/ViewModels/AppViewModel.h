#pragma once

#include "Engine/EngineHost.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "Shared/DesktopEntry.h"
#include "Shared/LastGoodConfiguration.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTime>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The application's one state object: the configuration in memory, its one-second clock, every
// operation that changes the configuration, the texts derived from it, and the application's own
// blocker. Views observe the two change signals and call the operations; they never edit the
// snapshot themselves. Everything runs on the thread that owns the model, except saving.
//
// Each operation is kept as an edit (ConfigurationEdit) until it is saved. Saves run on the
// model's own save worker, one at a time, each with the newest snapshot and every edit not yet
// saved, so an older snapshot can never be written after a newer one. When another writer
// changed the file, the store makes the edits again on its version, with the same refusals, and
// the model takes that over. A save that fails (the lock busy, the file unreadable) keeps the
// edits and is tried again at the next clock tick.
class AppViewModel : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // The model's own blocking: the engine's ports (the workspace also opens the settings
        // page), the activity log, the clock, the processes, the notifier, and the watch that
        // lists the running browsers no route reaches.
        EngineHost::Dependencies engine;
        std::unique_ptr<ConfigurationStore> store;
        // The agent's copy of the last good configuration, shown while the file is unreadable.
        std::unique_ptr<LastGoodConfiguration> lastGood;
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
    // Waits for a save in progress.
    ~AppViewModel() override;

    const BlockConfigurationSnapshot& snapshot() const { return m_snapshot; }
    const QDateTime& now() const { return m_now; }
    Calendar calendar() const { return m_calendar(); }
    // The activity log and its daily tally, for the activity view to read; absent in some tests.
    const ActivityLogStore* activityLog() const { return m_engine.activityLogStore(); }

    // Derived at `now` with the user's current calendar.
    bool isBlockingActive() const;
    // A duration lock in force, or a schedule window in force.
    bool isDurationLockActive() const;
    // The enabled schedule window in force at `now`, if any.
    std::optional<ScheduleWindow> activeSchedule() const;
    QString statusTitle() const;
    QString statusSubtitle() const;
    // A schedule's title for the interface: the title new schedules are stored with is shown in
    // the interface's language, a title of the user's as it is.
    static QString scheduleTitle(const ScheduleWindow& schedule);
    QString menuBarIconName() const;
    // Set while the stored configuration file cannot be read: says so, and what is in force.
    QString storedConfigurationNotice() const;
    // While blocking is active with a lock end set: the time left, 0 to 48 hours. Else none.
    std::optional<qint64> remainingLockMs() const;

    // Sorted by code point, stable.
    QList<BlockedSite> sites() const;
    QList<ScheduleWindow> schedules() const;
    // By name, in code-point order.
    QList<BlockedApplication> applications() const;
    // The rules in force at `now`, by domain; also what the blocker enforces.
    QList<BlockedSite> effectiveBlockedSites() const;
    // Running browsers that no route has reached for the grace period while rules are in force
    // ("无法拦截：Chromium、Brave Browser" in the tray); updated by the clock.
    QList<RunningApplication> unreachableBrowsers() const;

    // Reads and reconciles the stored configuration; starts the clock and the blocker once.
    void load();

    void startDurationLock(double hours);
    void updateDurationLock(double hours);
    void requestStopDurationLock(double cancelDelayHours);
    void stopDurationLock();
    void toggleEnabled();
    void pause(int minutes);

    void addSite(const QString& domain, bool includesSubdomains);
    // Normalised domains (an imported list), added as one edit; those listed already are skipped.
    void addSites(const QStringList& domains);
    void deleteSites(const QSet<QUuid>& ids);
    // Resolves the entry's programs; an entry that cannot be blocked, or is blocked already,
    // changes nothing. The error is one line for the user.
    Result<void> addApplication(const DesktopEntry& entry);
    // Refused, like removing sites, while a duration lock or a schedule window is in force.
    void deleteApplications(const QSet<QUuid>& ids);
    void addDailySchedule();
    void updateSchedule(const ScheduleWindow& window);
    void deleteSchedule(const QUuid& id);

    void requestAccessibilityPermission();

    // One firing of the one-second clock. The timer calls it; tests may too.
    void clockTick();
    // What the blocker reports, handed over by its event closure.
    void handleAccessibilityEvent(const AccessibilityBlockerEvent& event) { m_engine.handle(event); }
    void handleApplicationClosing(const ApplicationClosing& closing) { m_engine.handle(closing); }

    bool hasStartedClock() const { return m_hasStartedClock; }
    bool hasStartedAccessibilityBlocker() const { return m_hasStartedAccessibilityBlocker; }
    // Whether saves may reach the store: only after a load has succeeded.
    bool hasLoadedSnapshot() const { return m_hasLoadedSnapshot; }
    bool isClockRunning() const { return m_clockTimer.isActive(); }
    // Edits made in memory and not saved yet, and whether a save is running.
    qsizetype unsavedEditCount() const { return m_unsavedEdits.size(); }
    bool isSaving() const { return m_saveJob.has_value(); }
    // Blocks until the saves in progress, and those they start, have finished and been taken over.
    void waitForSave();
    AccessibilityBlocker& accessibilityBlocker() { return m_engine.blocker(); }
    // Null without a process table.
    ApplicationBlocker* applicationBlocker() { return m_engine.applicationBlocker(); }

Q_SIGNALS:
    void snapshotChanged();
    void nowChanged();

private:
    // The model's own lines about an event, before the engine host records it.
    void reportAccessibilityEvent(const AccessibilityBlockerEvent& event);
    void reportApplicationClosing(const ApplicationClosing& closing);
    void setSnapshot(BlockConfigurationSnapshot snapshot);
    void setNow(const QDateTime& instant);
    // Makes the edit on the snapshot in memory and saves it, unless the edit refuses.
    void commit(const ConfigurationEdit& edit);
    // What an activation rule decides from the stored state and whether blocking is active;
    // none when it changes nothing.
    using ActivationRule = std::function<std::optional<ActivationState>(const ActivationState&, bool)>;
    void applyActivation(const ActivationRule& rule);
    void reconcileExpiredActivation(const QDateTime& at);
    void startSave();
    void finishSave(quint64 job);
    void refreshStoredFileState();
    void startClockIfNeeded();
    void startAccessibilityBlockerIfNeeded();
    void openAccessibilitySettings();
    static QUuid schedulePresetID(BlockConfigurationSnapshot& snapshot);
    QString shortTime(const QDateTime& instant) const;
    const QList<BlockedSite>& sortedByDomain(const QList<BlockedSite>& sites) const;
    void writeStdout(const QString& message);

    std::shared_ptr<const Clock> m_clock;
    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<LastGoodConfiguration> m_lastGood;
    std::function<Calendar()> m_calendar;
    std::function<QString(QTime)> m_formatShortTime;
    std::function<void(const QByteArray&)> m_writeLine;

    BlockConfigurationSnapshot m_snapshot = BlockConfigurationSnapshot::sample();
    QDateTime m_now;

    EngineHost m_engine;
    QTimer m_clockTimer;
    bool m_hasStartedAccessibilityBlocker = false;
    bool m_hasStartedClock = false;
    bool m_hasLoadedSnapshot = false;
    bool m_isStoredFileUnreadable = false;
    bool m_hasLastGood = false;

    struct SaveJob
    {
        quint64 id = 0;
        qsizetype editCount = 0;
        QFuture<Result<ConfigurationStore::Saved>> result;
    };
    QList<ConfigurationEdit> m_unsavedEdits;
    std::optional<SaveJob> m_saveJob;
    quint64 m_lastSaveJobID = 0;
    QString m_lastSaveError;
    // Declared after the store: destroyed first, it waits for a save still running.
    QThreadPool m_saveWorker;
    std::optional<QDateTime> m_lastPermissionWarningAt;
    // The last list sorted for the views and the blocker, and the list it was sorted from.
    mutable QList<BlockedSite> m_sortedSitesSource;
    mutable QList<BlockedSite> m_sortedSites;
};
