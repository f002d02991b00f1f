#include "AppViewModel.h"

#include "ModelLogging.h"
#include "Shared/ActivationExpiry.h"
#include "Shared/ActivationRules.h"
#include "Shared/CodePointOrder.h"
#include "Shared/DomainNormalizer.h"
#include "Shared/RuleList.h"

#include <QPointer>

#include <algorithm>

namespace {
constexpr int kLastMinuteOfDay = 1439;
constexpr int kDefaultScheduleLengthMinutes = 60;

const QString& schedulePresetName()
{
    static const QString name = QStringLiteral("计划锁定");
    return name;
}

bool inForce(const OptionalInstant& instant, const QDateTime& now)
{
    return instant && *instant > now;
}

template <typename T, typename Key> QList<T> sortedByText(QList<T> list, Key key)
{
    std::stable_sort(list.begin(), list.end(),
                     [&key](const T& a, const T& b) { return CodePointOrder::less(key(a), key(b)); });
    return list;
}
} // namespace

AppViewModel::AppViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_store(std::move(dependencies.store)),
      m_activityLogStore(std::move(dependencies.activityLogStore)),
      m_blockerPlatform(std::move(dependencies.blockerPlatform)), m_clock(std::move(dependencies.clock)),
      m_calendar(std::move(dependencies.calendar)),
      m_formatShortTime(std::move(dependencies.formatShortTime)),
      m_writeLine(std::move(dependencies.writeLine)), m_now(m_clock->now()),
      m_accessibilityBlocker(m_blockerPlatform)
{
    m_clockTimer.setInterval(kClockIntervalMs);
    // The timer belongs to the model, so the clock ends when the model goes.
    connect(&m_clockTimer, &QTimer::timeout, this, &AppViewModel::clockTick);
}

// Derived values

bool AppViewModel::isBlockingActive() const
{
    return m_snapshot.isBlockingActive(m_now, m_calendar());
}

bool AppViewModel::isDurationLockActive() const
{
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
    return isBlockingActive() ? QStringLiteral("屏蔽已开启") : QStringLiteral("屏蔽已关闭");
}

QString AppViewModel::menuBarIconName() const
{
    return isBlockingActive() ? QStringLiteral("shield.lefthalf.filled") : QStringLiteral("shield.slash");
}

QString AppViewModel::statusSubtitle() const
{
    const ActivationState& activation = m_snapshot.activation;
    if (inForce(activation.pausedUntil, m_now))
        return QStringLiteral("已暂停至 ") + shortTime(*activation.pausedUntil);
    if (inForce(activation.pendingUnlockUntil, m_now))
        return QStringLiteral("已请求取消锁定，将于 ") + shortTime(*activation.pendingUnlockUntil) +
               QStringLiteral(" 解除");
    if (const auto window = m_snapshot.activeSchedule(m_now, m_calendar())) {
        const int end = std::clamp(window->endMinuteOfDay, 0, kLastMinuteOfDay);
        return QStringLiteral("计划锁定中：") + window->title + QStringLiteral("，至 ") +
               QString::asprintf("%02d:%02d", end / 60, end % 60);
    }
    return QStringLiteral("辅助功能模式下当前监控 ") + QString::number(effectiveBlockedSites().size()) +
           QStringLiteral(" 个域名");
}

QString AppViewModel::shortTime(const QDateTime& instant) const
{
    return m_formatShortTime(m_calendar().toLocal(instant).time());
}

const QList<BlockedSite>& AppViewModel::sortedByDomain(const QList<BlockedSite>& sites) const
{
    // Views and the blocker ask many times a second; a list is sorted once.
    if (!RuleList::isSameList(sites, m_sortedSitesSource)) {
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
    return sortedByText(m_snapshot.schedules,
                        [](const ScheduleWindow& window) { return QStringView(window.title); });
}

QList<BlockedSite> AppViewModel::effectiveBlockedSites() const
{
    const QList<BlockedSite> rules = m_snapshot.effectiveBlockedSites(m_now, m_calendar());
    return rules.isEmpty() ? rules : sortedByDomain(rules);
}

// Start-up and clock

void AppViewModel::load()
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    Result<BlockConfigurationSnapshot> loaded = m_store->loadSnapshot();
    if (loaded) {
        m_hasLoadedSnapshot = true;
        setSnapshot(std::move(loaded).value());
    } else {
        qCWarning(lcModel).noquote() << QStringLiteral("加载配置失败：") + loaded.error();
    }
    reconcileExpiredActivation(instant);
    startClockIfNeeded();
    startAccessibilityBlockerIfNeeded();
}

void AppViewModel::startClockIfNeeded()
{
    if (m_hasStartedClock)
        return;
    m_hasStartedClock = true;
    // load() has just set now and reconciled; the first tick follows one interval later.
    m_clockTimer.start();
}

void AppViewModel::clockTick()
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    reconcileExpiredActivation(instant);
}

void AppViewModel::reconcileExpiredActivation(const QDateTime& at)
{
    BlockConfigurationSnapshot changed = m_snapshot;
    if (!ActivationExpiry::reconcile(changed.activation, at))
        return;
    // Kept in memory even when the save fails.
    commit(std::move(changed));
}

// Activation operations

void AppViewModel::startDurationLock(double hours)
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation(ActivationRules::startLock(m_snapshot.activation, hours, instant));
}

void AppViewModel::updateDurationLock(double hours)
{
    // Refused while blocking is off: the current instant is not even read.
    if (!m_snapshot.activation.isEnabled)
        return;
    const QDateTime instant = m_clock->now();
    setNow(instant);
    if (auto extended = ActivationRules::extendLock(m_snapshot.activation, hours, instant))
        applyActivation(std::move(*extended));
}

void AppViewModel::requestStopDurationLock(double cancelDelayHours)
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation(
        ActivationRules::requestStop(m_snapshot.activation, cancelDelayHours, isBlockingActive(), instant));
}

void AppViewModel::stopDurationLock()
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation(ActivationRules::stop(m_snapshot.activation, instant));
}

void AppViewModel::toggleEnabled()
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation(ActivationRules::toggle(m_snapshot.activation, isBlockingActive(), instant));
}

void AppViewModel::pause(int minutes)
{
    const QDateTime instant = m_clock->now();
    setNow(instant);
    applyActivation(ActivationRules::pause(m_snapshot.activation, minutes, m_calendar(), instant));
}

void AppViewModel::applyActivation(ActivationState activation)
{
    BlockConfigurationSnapshot changed = m_snapshot;
    changed.activation = std::move(activation);
    commit(std::move(changed));
}

std::optional<qint64> AppViewModel::remainingLockMs() const
{
    const OptionalInstant& lockedUntil = m_snapshot.activation.lockedUntil;
    if (!lockedUntil || !isBlockingActive())
        return std::nullopt;
    return ActivationRules::remainingLockMs(*lockedUntil, m_now);
}

// Sites, presets and schedules

void AppViewModel::addSite(const QString& domain, bool includesSubdomains)
{
    const QString normalized = DomainNormalizer::normalize(domain);
    if (normalized.isEmpty())
        return;
    const bool known =
        std::any_of(m_snapshot.sites.cbegin(), m_snapshot.sites.cend(),
                    [&normalized](const BlockedSite& site) { return site.domain == normalized; });
    if (known)
        return;
    const QDateTime instant = m_clock->now();
    BlockConfigurationSnapshot changed = m_snapshot;
    changed.sites.append(BlockedSite{QUuid::createUuid(), normalized, includesSubdomains, instant});
    changed.activation.updatedAt = instant;
    commit(std::move(changed));
}

void AppViewModel::deleteSites(const QSet<QUuid>& ids)
{
    if (isDurationLockActive())
        return;
    BlockConfigurationSnapshot changed = m_snapshot;
    changed.sites.removeIf([&ids](const BlockedSite& site) { return ids.contains(site.id); });
    changed.activation.updatedAt = m_clock->now();
    commit(std::move(changed));
}

QUuid AppViewModel::schedulePresetID(BlockConfigurationSnapshot& snapshot) const
{
    for (const Preset& preset : snapshot.presets) {
        if (preset.name == schedulePresetName())
            return preset.id;
    }
    Preset preset{QUuid::createUuid(), schedulePresetName(), QStringLiteral("#5AA8AB"), {}};
    for (const BlockedSite& site : snapshot.sites)
        preset.siteIDs.append(site.id);
    snapshot.presets.append(preset);
    return preset.id;
}

void AppViewModel::addDailySchedule()
{
    BlockConfigurationSnapshot changed = m_snapshot;
    const QUuid presetID = schedulePresetID(changed);
    changed.schedules.append(ScheduleWindow{QUuid::createUuid(), presetID, QStringLiteral("每日锁定"), 540,
                                            1080, WeekdaySet::all(), true});
    changed.activation.updatedAt = m_clock->now();
    commit(std::move(changed));
}

void AppViewModel::updateSchedule(const ScheduleWindow& window)
{
    BlockConfigurationSnapshot changed = m_snapshot;
    const auto found =
        std::find_if(changed.schedules.begin(), changed.schedules.end(),
                     [&window](const ScheduleWindow& stored) { return stored.id == window.id; });
    if (found == changed.schedules.end())
        return;
    ScheduleWindow updated = window;
    updated.startMinuteOfDay = std::clamp(updated.startMinuteOfDay, 0, kLastMinuteOfDay);
    updated.endMinuteOfDay = std::clamp(updated.endMinuteOfDay, 0, kLastMinuteOfDay);
    // Equal ends would mean a whole day; the user meant a short window, so make it one hour.
    if (updated.startMinuteOfDay == updated.endMinuteOfDay) {
        const int start = updated.startMinuteOfDay;
        updated.endMinuteOfDay = start + kDefaultScheduleLengthMinutes <= kLastMinuteOfDay
                                     ? start + kDefaultScheduleLengthMinutes
                                     : start + kDefaultScheduleLengthMinutes - 1440;
    }
    *found = updated;
    changed.activation.updatedAt = m_clock->now();
    commit(std::move(changed));
}

void AppViewModel::deleteSchedule(const QUuid& id)
{
    BlockConfigurationSnapshot changed = m_snapshot;
    changed.schedules.removeIf([&id](const ScheduleWindow& window) { return window.id == id; });
    changed.activation.updatedAt = m_clock->now();
    commit(std::move(changed));
}

// Persistence

void AppViewModel::setSnapshot(BlockConfigurationSnapshot snapshot)
{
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

void AppViewModel::commit(BlockConfigurationSnapshot changed)
{
    setSnapshot(std::move(changed));
    persistAndRefresh();
}

void AppViewModel::persistAndRefresh()
{
    // Until a load has succeeded the snapshot is the sample (or edits of it), and saving it would
    // replace whatever the user has stored. Such changes stay in memory.
    if (!m_hasLoadedSnapshot) {
        qCWarning(lcModel).noquote() << QStringLiteral("配置尚未成功加载，更改只保留在内存中");
        return;
    }
    if (const Result<void> saved = m_store->saveSnapshot(m_snapshot); !saved)
        qCWarning(lcModel).noquote() << QStringLiteral("保存配置失败：") + saved.error();
}

// Monitoring

void AppViewModel::startAccessibilityBlockerIfNeeded()
{
    if (m_hasStartedAccessibilityBlocker)
        return;
    m_hasStartedAccessibilityBlocker = true;
    QPointer<AppViewModel> self(this);
    m_accessibilityBlocker.start(
        [self] { return self ? self->effectiveBlockedSites() : QList<BlockedSite>(); },
        [self](const AccessibilityBlockerEvent& event) {
            if (self)
                self->handleAccessibilityEvent(event);
        });
    writeStdout(QStringLiteral("辅助功能拦截器已启动"));
}

void AppViewModel::handleAccessibilityEvent(const AccessibilityBlockerEvent& event)
{
    switch (event.kind) {
    case AccessibilityBlockerEvent::Kind::Debug:
        // The agent logs these; the application has no use for them.
        break;
    case AccessibilityBlockerEvent::Kind::Blocked: {
        writeStdout(QStringLiteral("已跳转屏蔽页：") + event.url + QStringLiteral("，主机：") +
                    event.hostname + QStringLiteral("，规则：") + event.matchedDomain);
        // Recorded after the blocker's tick has returned; dropped if the model is gone by then.
        m_activityLogStore->recordLater(
            this, [clock = m_clock] { return clock->now(); }, event.hostname, event.matchedDomain,
            [](const QString& error) {
                qCWarning(lcModel).noquote() << QStringLiteral("记录拦截事件失败：") + error;
            });
        break;
    }
    case AccessibilityBlockerEvent::Kind::PermissionMissing: {
        // The blocker repeats this four times a second; one line per interval is enough.
        const QDateTime instant = m_clock->now();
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
    m_accessibilityBlocker.requestPermissionPrompt();
    openAccessibilitySettings();
    writeStdout(QStringLiteral("已请求辅助功能权限，当前授权状态：") +
                (m_accessibilityBlocker.isTrusted() ? QStringLiteral("true") : QStringLiteral("false")));
}

void AppViewModel::openAccessibilitySettings()
{
    m_blockerPlatform.workspace->openURL(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
}

void AppViewModel::writeStdout(const QString& message)
{
    const QString line = QStringLiteral("[Tarnwall][accessibility] ") + message + u'\n';
    m_writeLine(line.toUtf8());
}
