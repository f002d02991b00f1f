/*
 * Holds the configuration snapshot the views show and the instant they judge it at, and routes
 * every change through commit(). commit() applies an edit function to a copy, publishes the copy
 * and queues the edit for saving. Saves run one at a time on a single-thread pool, and
 * finishSave() drops the edits a save carried. When the store reloaded another writer's version,
 * finishSave() replays the remaining edits on it. load() comes first: until a load succeeds, edits
 * stay in memory only. load() also starts the clock timer and the blocker, once each. clockTick()
 * then feeds the engine, advances the instant, expires activations and retries saves.
 */
#include "AppViewModel.h"

#include "Shared/SiteListEdit.h"

#include "ModelLogging.h"
#include "Shared/ActivationExpiry.h"
#include "Shared/ActivationRules.h"
#include "Shared/ApplicationListEdit.h"
#include "Shared/ApplicationRules.h"
#include "Shared/CodePointOrder.h"
#include "Shared/DomainNormalizer.h"
#include "Shared/LockGuard.h"
#include "Shared/LogText.h"
#include "Shared/RuleList.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
// The last minute of a day, 23:59; schedule starts and ends are clamped into 0 to this.
constexpr int kLastMinuteOfDay = 1439;
constexpr int kDefaultScheduleLengthMinutes = 60;
// Stored in the configuration as it is; shown translated.
const char* const kNewScheduleTitle = QT_TRANSLATE_NOOP("AppViewModel", "每日锁定");

const QString& schedulePresetName()
{
    // The name by which the schedule preset is found again; a preset with another name is not
    // found, and a new one is made.
    static const QString name = QStringLiteral("计划锁定");
    return name;
}

bool inForce(const OptionalInstant& instant, const QDateTime& now)
{
    // An unset instant, or one at or before now, is not in force.
    return instant && *instant > now;
}

template <typename T, typename Key> QList<T> sortedByText(QList<T> list, Key key)
{
    // Stable, so items with equal keys keep their stored order; keys compare by code point, not by
    // locale.
    std::stable_sort(list.begin(), list.end(),
                     [&key](const T& a, const T& b) { return CodePointOrder::less(key(a), key(b)); });
    return list;
}
} // namespace

AppViewModel::AppViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_clock(dependencies.engine.clock), m_store(std::move(dependencies.store)),
      m_lastGood(std::move(dependencies.lastGood)), m_calendar(std::move(dependencies.calendar)),
      m_formatShortTime(std::move(dependencies.formatShortTime)),
      m_writeLine(std::move(dependencies.writeLine)), m_now(m_clock->now()),
      m_engine(std::move(dependencies.engine))
{
    // Observers hold a guarded pointer, so events that arrive after the model is gone are dropped.
    QPointer<AppViewModel> self(this);
    m_engine.setObservers(EngineHost::Observers{[self](const AccessibilityBlockerEvent& event) {
                                                    if (self)
                                                        self->reportAccessibilityEvent(event);
                                                },
                                                [self](const ApplicationClosing& closing) {
                                                    if (self)
                                                        self->reportApplicationClosing(closing);
                                                },
                                                [](const QString& error) {
                                                    qCWarning(lcModel).noquote()
                                                        << QStringLiteral("记录拦截事件失败：") + error;
                                                },
                                                [](const QString& error) {
                                                    qCWarning(lcModel).noquote()
                                                        << QStringLiteral("记录关闭应用失败：") + error;
                                                }});
    // Set up here, but started only by load().
    m_clockTimer.setInterval(kClockIntervalMs);
    // The timer belongs to the model, so the clock ends when the model goes.
    connect(&m_clockTimer, &QTimer::timeout, this, &AppViewModel::clockTick);
    // One thread, so saves run strictly one after another.
    m_saveWorker.setMaxThreadCount(1);
}

AppViewModel::~AppViewModel()
{
    // Save jobs capture this and post finishSave back to it, so the worker must be idle before the
    // members go.
    m_saveWorker.waitForDone();
}

// Derived values

bool AppViewModel::isBlockingActive() const
{
    // Derived values read m_now, which changes only through setNow, never the clock directly.
    return m_snapshot.isBlockingActive(m_now, m_calendar());
}

bool AppViewModel::isDurationLockActive() const
{
    // A lock counts while its end is still ahead; otherwise an active schedule window counts as a
    // lock too.
    if (inForce(m_snapshot.activation.lockedUntil, m_now))
        return true;
    return m_snapshot.activeSchedule(m_now, m_calendar()).has_value();
}

std::optional<ScheduleWindow> AppViewModel::activeSchedule() const
{
    return m_snapshot.activeSchedule(m_now, m_calendar());
}

QString AppViewModel::statusTitle() const
{
    return isBlockingActive() ? tr("屏蔽已开启") : tr("屏蔽已关闭");
}

QString AppViewModel::menuBarIconName() const
{
    return isBlockingActive() ? QStringLiteral("shield.lefthalf.filled") : QStringLiteral("shield.slash");
}

QString AppViewModel::statusSubtitle() const
{
    const ActivationState& activation = m_snapshot.activation;
    // The order decides which line shows: a pause first, then a pending unlock, then a schedule,
    // and the site count last.
    if (inForce(activation.pausedUntil, m_now))
        return tr("已暂停至 %1").arg(shortTime(*activation.pausedUntil));
    if (inForce(activation.pendingUnlockUntil, m_now))
        return tr("已请求取消锁定，将于 %1 解除").arg(shortTime(*activation.pendingUnlockUntil));
    if (const auto window = m_snapshot.activeSchedule(m_now, m_calendar())) {
        // Example: an end of 1080 is shown as 18:00 (1080 / 60 = 18, remainder 0).
        const int end = std::clamp(window->endMinuteOfDay, 0, kLastMinuteOfDay);
        return tr("计划锁定中：%1，至 %2")
            .arg(scheduleTitle(*window), QString::asprintf("%02d:%02d", end / 60, end % 60));
    }
    return tr("辅助功能模式下当前监控 %n 个域名", nullptr, int(effectiveBlockedSites().size()));
}

QString AppViewModel::scheduleTitle(const ScheduleWindow& schedule)
{
    // Only the stored default title is translated; titles users gave are shown as they are.
    return schedule.title == QString::fromUtf8(kNewScheduleTitle) ? tr(kNewScheduleTitle) : schedule.title;
}

QString AppViewModel::shortTime(const QDateTime& instant) const
{
    // The calendar converts to local time first; the formatter sees only the time of day.
    return m_formatShortTime(m_calendar().toLocal(instant).time());
}

const QList<BlockedSite>& AppViewModel::sortedByDomain(const QList<BlockedSite>& sites) const
{
    // Views and the blocker ask many times a second; a list is sorted once.
    if (!RuleList::isSameList(sites, m_sortedSitesSource)) {
        // The cache keeps one source list, and sites() and effectiveBlockedSites() share it, so
        // alternating between different lists sorts again each time. The reference returned
        // changes on the next call with another list.
        m_sortedSitesSource = sites;
        m_sortedSites = sortedByText(sites, [](const BlockedSite& site) { return QStringView(site.domain); });
    }
    return m_sortedSites;
}

QList<BlockedSite> AppViewModel::sites() const
{
    return sortedByDomain(m_snapshot.sites);
}

QList<ScheduleWindow> AppViewModel::schedules() const
{
    // Schedules and applications are sorted afresh on every call.
    return sortedByText(m_snapshot.schedules,
                        [](const ScheduleWindow& window) { return QStringView(window.title); });
}

QList<BlockedApplication> AppViewModel::applications() const
{
    return sortedByText(m_snapshot.applications,
                        [](const BlockedApplication& application) { return QStringView(application.name); });
}

QList<BlockedSite> AppViewModel::effectiveBlockedSites() const
{
    const QList<BlockedSite> rules = m_snapshot.effectiveBlockedSites(m_now, m_calendar());
    // An empty list skips the cache, so it does not replace the sorted sites.
    return rules.isEmpty() ? rules : sortedByDomain(rules);
}

// Start-up and clock

void AppViewModel::load()
{
    // Read once, so setNow, the merge of unsaved edits and the reconcile all use the same instant.
    const QDateTime instant = m_clock->now();
    setNow(instant);
    // A save still running was computed against the version loaded before: take it over first,
    // so that what follows starts from the file as it is now.
    waitForSave();
    Result<BlockConfigurationSnapshot> loaded = m_store->loadSnapshot();
    if (loaded) {
        // A successful load clears the last-good flag; from here on, edits are saved.
        m_hasLoadedSnapshot = true;
        m_hasLastGood = false;
        BlockConfigurationSnapshot snapshot = std::move(loaded).value();
        // Edits not saved yet stay what the user sees.
        for (const ConfigurationEdit& edit : std::as_const(m_unsavedEdits))
            edit(snapshot);
        setSnapshot(std::move(snapshot));
    } else {
        // On failure the snapshot shown so far stays, and nothing is saved until a later load
        // succeeds.
        qCWarning(lcModel).noquote() << QStringLiteral("加载配置失败：") + loaded.error();
    }
    // Then come the notice state, expiries judged at the load instant and any edits still waiting;
    // the clock and the blocker start only on the first call.
    refreshStoredFileState();
    reconcileExpiredActivation(instant);
    startSave();
    startClockIfNeeded();
    startAccessibilityBlockerIfNeeded();
}

void AppViewModel::refreshStoredFileState()
{
    const bool unreadable = m_store->isStoredFileUnreadable();
    const bool wasUnreadable = std::exchange(m_isStoredFileUnreadable, unreadable);
    // Never loaded: show what the agent enforces, its last good copy. Still never saved.
    if (unreadable && !m_hasLoadedSnapshot && !m_hasLastGood && m_lastGood) {
        // Used at most once: m_hasLastGood then stays set until a load succeeds.
        if (Result<BlockConfigurationSnapshot> lastGood = m_lastGood->load()) {
            m_hasLastGood = true;
            setSnapshot(std::move(lastGood).value());
            return;
        }
    }
    // Otherwise views hear only of a change in readability.
    if (unreadable != wasUnreadable)
        Q_EMIT snapshotChanged();
}

QString AppViewModel::storedConfigurationNotice() const
{
    // Empty while the stored file can be read.
    if (!m_isStoredFileUnreadable)
        return QString();
    if (m_hasLoadedSnapshot || m_hasLastGood)
        return tr("配置文件无法读取，正在执行上次成功读取的配置");
    return tr("配置文件无法读取，也没有上次成功读取的配置");
}

void AppViewModel::startClockIfNeeded()
{
    // Keeps a second load() from starting the timer again.
    if (m_hasStartedClock)
        return;
    m_hasStartedClock = true;
    // load() has just set now and reconciled; the first tick follows one interval later.
    m_clockTimer.start();
}

void AppViewModel::clockTick()
{
    // Read once for the engine, the new now and the reconcile; the engine is told whether any site
    // is in force at this instant, not at m_now.
    const QDateTime instant = m_clock->now();
    // Before the views hear of the new time, so that they show this pass's browsers.
    m_engine.watchBrowsers(instant.toMSecsSinceEpoch(),
                           !m_snapshot.effectiveBlockedSites(instant, m_calendar()).isEmpty(), false);
    setNow(instant);
    reconcileExpiredActivation(instant);
    // Edits a failed save kept are tried again.
    startSave();
}

QList<RunningApplication> AppViewModel::unreachableBrowsers() const
{
    return m_engine.unreachableBrowsers();
}

void AppViewModel::reconcileExpiredActivation(const QDateTime& at)
{
    // Kept in memory even when the save fails.
    commit([at](BlockConfigurationSnapshot& snapshot) {
        // Commits only when reconcile reports a change, so an activation that has not expired
        // saves nothing.
        return ActivationExpiry::reconcile(snapshot.activation, at).has_value();
    });
}

// Activation operations

void AppViewModel::startDurationLock(double hours)
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    // Each activation action reads the clock once and passes that instant into its rule, so a
    // replay on a reloaded version decides with the same instant.
    applyActivation([hours, instant](const ActivationState& state, bool) {
        return ActivationRules::startLock(state, hours, instant);
    });
}

void AppViewModel::updateDurationLock(double hours)
{
    // Refused while blocking is off: the current instant is not even read.
    if (!m_snapshot.activation.isEnabled)
        return;
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation([hours, instant](const ActivationState& state, bool) {
        return ActivationRules::extendLock(state, hours, instant);
    });
}

void AppViewModel::requestStopDurationLock(double cancelDelayHours)
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    // The rule gets whether blocking is active on the version it is applied to, which after a
    // reload may differ from the one shown.
    applyActivation([cancelDelayHours, instant](const ActivationState& state, bool isBlockingActive) {
        return ActivationRules::requestStop(state, cancelDelayHours, isBlockingActive, instant);
    });
}

void AppViewModel::stopDurationLock()
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation(
        [instant](const ActivationState& state, bool) { return ActivationRules::stop(state, instant); });
}

void AppViewModel::toggleEnabled()
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation([instant](const ActivationState& state, bool isBlockingActive) {
        // A duration lock ends only by its end or a requested unlock, never by the switch.
        if (isBlockingActive && LockGuard::isLockInForce(state, instant))
            return state;
        return ActivationRules::toggle(state, isBlockingActive, instant);
    });
}

void AppViewModel::pause(int minutes)
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    // The calendar is captured now and used again if the rule is replayed later.
    applyActivation([minutes, instant, calendar = m_calendar()](const ActivationState& state, bool) {
        return ActivationRules::pause(state, minutes, calendar, instant);
    });
}

void AppViewModel::applyActivation(const ActivationRule& rule)
{
    // Decided again on another writer's version if there is one, with its own blocking state.
    commit([rule, now = m_now, calendar = m_calendar()](BlockConfigurationSnapshot& snapshot) {
        // A nullopt from the rule means refused and leaves the snapshot untouched; any state it
        // returns replaces the activation.
        std::optional<ActivationState> next =
            rule(snapshot.activation, snapshot.isBlockingActive(now, calendar));
        if (!next)
            return false;
        snapshot.activation = std::move(*next);
        return true;
    });
}

std::optional<qint64> AppViewModel::remainingLockMs() const
{
    const OptionalInstant& lockedUntil = m_snapshot.activation.lockedUntil;
    // No remaining time when there is no lock end or blocking is off.
    if (!lockedUntil || !isBlockingActive())
        return std::nullopt;
    return ActivationRules::remainingLockMs(*lockedUntil, m_now);
}

// Sites, presets and schedules

void AppViewModel::addSite(const QString& domain, bool includesSubdomains)
{
    const QString normalized = DomainNormalizer::normalize(domain);
    // Input that normalizes to nothing is ignored.
    if (normalized.isEmpty())
        return;
    const QDateTime instant = m_clock->now();
    // Id and instant are fixed when the edit is made, so replaying it after a reload adds the same
    // site.
    commit([site = BlockedSite{QUuid::createUuid(), normalized, includesSubdomains, instant}](
               BlockConfigurationSnapshot& snapshot) {
        // A duplicate is an exact match on the normalized domain; the subdomain flag is not
        // compared, so a second add with the other flag is dropped.
        const bool known =
            std::any_of(snapshot.sites.cbegin(), snapshot.sites.cend(),
                        [&site](const BlockedSite& stored) { return stored.domain == site.domain; });
        if (known)
            return false;
        snapshot.sites.append(site);
        snapshot.activation.updatedAt = site.createdAt;
        return true;
    });
}

void AppViewModel::addSites(const QStringList& domains)
{
    commit(SiteListEdit::adding(domains, true, m_clock->now()));
}

void AppViewModel::deleteSites(const QSet<QUuid>& ids)
{
    const QDateTime instant = m_clock->now();
    // The lock and schedule are judged at m_now, the instant the views show; the change time is
    // the fresh clock reading.
    commit([ids, instant, now = m_now, calendar = m_calendar()](BlockConfigurationSnapshot& snapshot) {
        // Sites cannot be removed under a lock or a schedule in force.
        const OptionalInstant& lockedUntil = snapshot.activation.lockedUntil;
        if ((lockedUntil && *lockedUntil > now) || snapshot.activeSchedule(now, calendar))
            return false;
        // Unknown ids remove nothing, yet the edit still counts and updates updatedAt.
        snapshot.sites.removeIf([&ids](const BlockedSite& site) { return ids.contains(site.id); });
        snapshot.activation.updatedAt = instant;
        return true;
    });
}

// Applications

Result<void> AppViewModel::addApplication(const DesktopEntry& entry)
{
    // Checked against the shown snapshot before resolving, so a duplicate returns a message to the
    // caller.
    if (ApplicationListEdit::contains(m_snapshot, entry.desktopFileID))
        return Result<void>::failure(tr("已在屏蔽列表中"));
    Result<BlockedApplication> resolved = ApplicationRules::resolve(entry, m_clock->now());
    // The resolver's message is returned as it is, and nothing is committed.
    if (!resolved)
        return Result<void>::failure(resolved.error());
    commit(ApplicationListEdit::adding(std::move(resolved).value()));
    return Result<void>::success();
}

void AppViewModel::deleteApplications(const QSet<QUuid>& ids)
{
    commit(ApplicationListEdit::removing(
        [ids](const BlockedApplication& application) { return ids.contains(application.id); }, m_now,
        m_calendar(), m_clock->now()));
}

QUuid AppViewModel::schedulePresetID(BlockConfigurationSnapshot& snapshot)
{
    // The first preset with the name wins.
    for (const Preset& preset : snapshot.presets) {
        if (preset.name == schedulePresetName())
            return preset.id;
    }
    Preset preset{QUuid::createUuid(), schedulePresetName(), QStringLiteral("#5AA8AB"), {}};
    // A new preset takes the ids of every site present at this moment.
    for (const BlockedSite& site : snapshot.sites)
        preset.siteIDs.append(site.id);
    snapshot.presets.append(preset);
    return preset.id;
}

void AppViewModel::addDailySchedule()
{
    commit([id = QUuid::createUuid(), instant = m_clock->now()](BlockConfigurationSnapshot& snapshot) {
        const QUuid presetID = schedulePresetID(snapshot);
        // As minutes of the day, 540 and 1080 are 09:00 and 18:00.
        snapshot.schedules.append(ScheduleWindow{id, presetID, QString::fromUtf8(kNewScheduleTitle), 540,
                                                 1080, WeekdaySet::all(), true});
        snapshot.activation.updatedAt = instant;
        return true;
    });
}

void AppViewModel::updateSchedule(const ScheduleWindow& window)
{
    ScheduleWindow updated = window;
    updated.startMinuteOfDay = std::clamp(updated.startMinuteOfDay, 0, kLastMinuteOfDay);
    updated.endMinuteOfDay = std::clamp(updated.endMinuteOfDay, 0, kLastMinuteOfDay);
    // Equal ends would mean a whole day; the user meant a short window, so make it one hour.
    if (updated.startMinuteOfDay == updated.endMinuteOfDay) {
        const int start = updated.startMinuteOfDay;
        // Example: a start of 1400 gives 1460, past 1439, so the end wraps to 20 (00:20); a start
        // of 600 gives 660.
        updated.endMinuteOfDay = start + kDefaultScheduleLengthMinutes <= kLastMinuteOfDay
                                     ? start + kDefaultScheduleLengthMinutes
                                     : start + kDefaultScheduleLengthMinutes - 1440;
    }
    commit([updated, instant = m_clock->now()](BlockConfigurationSnapshot& snapshot) {
        const auto found =
            std::find_if(snapshot.schedules.begin(), snapshot.schedules.end(),
                         [&updated](const ScheduleWindow& stored) { return stored.id == updated.id; });
        // An id no longer present leaves the snapshot as it is.
        if (found == snapshot.schedules.end())
            return false;
        *found = updated;
        snapshot.activation.updatedAt = instant;
        return true;
    });
}

void AppViewModel::deleteSchedule(const QUuid& id)
{
    commit([id, instant = m_clock->now()](BlockConfigurationSnapshot& snapshot) {
        // Always counts as a change, even when no schedule had this id.
        snapshot.schedules.removeIf([&id](const ScheduleWindow& window) { return window.id == id; });
        snapshot.activation.updatedAt = instant;
        return true;
    });
}

// Persistence

void AppViewModel::setSnapshot(BlockConfigurationSnapshot snapshot)
{
    // Equal snapshots emit nothing, so a reload that brings identical data does not disturb views.
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void AppViewModel::setNow(const QDateTime& instant)
{
    if (instant == m_now)
        return;
    m_now = instant;
    Q_EMIT nowChanged();
}

void AppViewModel::commit(const ConfigurationEdit& edit)
{
    BlockConfigurationSnapshot changed = m_snapshot;
    // The edit works on a copy; returning false drops it with no signal and no save.
    if (!edit(changed))
        return;
    setSnapshot(std::move(changed));
    // Until a load has succeeded the snapshot is the sample (or edits of it), and saving it would
    // replace whatever the user has stored. Such changes stay in memory.
    if (!m_hasLoadedSnapshot) {
        qCWarning(lcModel).noquote() << QStringLiteral("配置尚未成功加载，更改只保留在内存中");
        return;
    }
    // The edit is kept rather than its result, so it can be applied again to another writer's
    // version after a reload.
    m_unsavedEdits.append(edit);
    startSave();
}

void AppViewModel::startSave()
{
    // At most one save runs; a later one waits for finishSave to start it.
    if (m_saveJob || m_unsavedEdits.isEmpty() || !m_hasLoadedSnapshot)
        return;
    const quint64 id = ++m_lastSaveJobID;
    // The model hears of the end by a queued call rather than a continuation of the future:
    // waitForSave() may run the job on this thread, and the queued call then simply finds the
    // job taken over. The destructor waits for the worker, so `this` outlives the job.
    QFuture<Result<ConfigurationStore::Saved>> result = QtConcurrent::run(
        &m_saveWorker, [this, id, store = m_store.get(), snapshot = m_snapshot, edits = m_unsavedEdits] {
            // Runs on the worker with the snapshot and edit list copied when the job began.
            Result<ConfigurationStore::Saved> saved = store->saveEdited(snapshot, edits);
            QMetaObject::invokeMethod(
                this, [this, id] { finishSave(id); }, Qt::QueuedConnection);
            return saved;
        });
    // editCount records how many queued edits this job covers, so edits added while it runs stay
    // queued.
    m_saveJob = SaveJob{id, m_unsavedEdits.size(), result};
}

void AppViewModel::waitForSave()
{
    // Loops because a finished save may start the next one at once; it stops once no job is left.
    while (m_saveJob) {
        m_saveJob->result.waitForFinished();
        finishSave(m_saveJob->id);
    }
}

void AppViewModel::finishSave(quint64 job)
{
    if (!m_saveJob || m_saveJob->id != job)
        return; // already taken over by waitForSave()
    // The job is taken out first, so the startSave calls below can start a new one.
    const SaveJob finished = *std::exchange(m_saveJob, std::nullopt);
    Result<ConfigurationStore::Saved> saved = finished.result.result();
    if (!saved) {
        // Kept for the next tick; said once per kind of failure, not every second.
        if (saved.error() != m_lastSaveError) {
            m_lastSaveError = saved.error();
            qCWarning(lcModel).noquote() << QStringLiteral("保存配置失败：") + saved.error();
        }
        // A failed save may have found the stored file unreadable.
        refreshStoredFileState();
        // An edit made while this save ran gets its own attempt at once.
        if (m_unsavedEdits.size() > finished.editCount)
            startSave();
        return;
    }
    m_lastSaveError.clear();
    // Only the edits this job carried are dropped; later ones stay queued in order.
    m_unsavedEdits.remove(0, finished.editCount);
    if (saved->reloaded) {
        // Another writer's version with our edits made again; later edits go on top of it.
        BlockConfigurationSnapshot merged = std::move(saved).value().snapshot;
        for (const ConfigurationEdit& edit : std::as_const(m_unsavedEdits))
            edit(merged);
        setSnapshot(std::move(merged));
    }
    // Then any edits left start their own save.
    refreshStoredFileState();
    startSave();
}

// Monitoring

void AppViewModel::startAccessibilityBlockerIfNeeded()
{
    if (m_hasStartedAccessibilityBlocker)
        return;
    m_hasStartedAccessibilityBlocker = true;
    QPointer<AppViewModel> self(this);
    // Starts the engine once with callbacks that return empty lists once the model is gone.
    m_engine.start(
        EngineHost::InForce{[self] { return self ? self->effectiveBlockedSites() : QList<BlockedSite>(); },
                            [self] {
                                // Applications are judged at a fresh clock reading, while sites go
                                // through effectiveBlockedSites at m_now.
                                return self ? self->m_snapshot.effectiveBlockedApplications(
                                                  self->m_clock->now(), self->m_calendar())
                                            : QList<BlockedApplication>();
                            }});

    writeStdout(QStringLiteral("辅助功能拦截器已启动"));
}

void AppViewModel::reportApplicationClosing(const ApplicationClosing& closing)
{
    writeStdout(QStringLiteral("已关闭被屏蔽的应用：") + closing.application.name);
}

void AppViewModel::reportAccessibilityEvent(const AccessibilityBlockerEvent& event)
{
    switch (event.kind) {
    case AccessibilityBlockerEvent::Kind::Debug:
        // The agent logs these; the application has no use for them.
        break;
    case AccessibilityBlockerEvent::Kind::Blocked: {
        writeStdout(QStringLiteral("已跳转屏蔽页：") + event.url + QStringLiteral("，主机：") +
                    event.hostname + QStringLiteral("，规则：") + event.matchedDomain);
        // The engine host records it once the blocker's tick has returned.
        break;
    }
    case AccessibilityBlockerEvent::Kind::PermissionMissing: {
        // The blocker repeats this four times a second; one line per interval is enough.
        const QDateTime instant = m_clock->now();
        // The first warning always goes out; after that, only when more than
        // kPermissionWarningIntervalMs have passed since the last one written.
        const bool isDue = !m_lastPermissionWarningAt ||
                           m_lastPermissionWarningAt->msecsTo(instant) > kPermissionWarningIntervalMs;
        if (!isDue)
            return;
        m_lastPermissionWarningAt = instant;
        writeStdout(QStringLiteral("缺少辅助功能权限"));
        break;
    }
    }
}

void AppViewModel::requestAccessibilityPermission()
{
    m_engine.blocker().requestPermissionPrompt();
    openAccessibilitySettings();
    // The trust state is read right after the prompt is requested.
    writeStdout(QStringLiteral("已请求辅助功能权限，当前授权状态：") +
                (m_engine.blocker().isTrusted() ? QStringLiteral("true") : QStringLiteral("false")));
}

void AppViewModel::openAccessibilitySettings()
{
    // The address goes to the platform workspace, and no result is checked.
    m_engine.platform().workspace->openURL(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
}

void AppViewModel::writeStdout(const QString& message)
{
    // LogText escapes the message before the prefix and line feed are added, and the line goes out
    // as UTF-8.
    const QString line = QStringLiteral("[Tarnwall][accessibility] ") + LogText::escaped(message) + u'\n';
    m_writeLine(line.toUtf8());
}
