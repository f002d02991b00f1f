/*
 * Runs the agent's once-a-second pass and wires it to the engine host, the stores and the
 * strict-mode link. start loads the guard record and runs one pass at once. It then starts the
 * engine with callbacks that read rules from the current snapshot, and starts the timer. Each
 * timerTick reloads the file if it changed (falling back to the last good copy when it is
 * unreadable), reads the wall and boot clocks, holds the snapshot to the guard record, applies
 * expiries, records the guard, updates strict mode and watches browsers. m_snapshot is the state
 * every step reads; its edits are saved through the store's saveEdited, or kept in memory alone
 * while the file is unreadable.
 */
#include "TarnwallAgent.h"

#include "AgentLogging.h"
#include "ConfigurationSummary.h"
#include "Shared/ActivationExpiry.h"
#include "Shared/ConfigurationEdit.h"
#include "Shared/LockGuard.h"
#include "Shared/LogText.h"

#include <QPointer>

// m_clock is copied from dependencies.engine.clock before engine is moved from; because m_clock is
// declared before m_engine, this initialiser runs first. A missing guard store is replaced by a
// default GuardRecordStore.
TarnwallAgent::TarnwallAgent(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_clock(dependencies.engine.clock), m_engine(std::move(dependencies.engine)),
      m_store(std::move(dependencies.store)), m_lastGood(std::move(dependencies.lastGood)),
      m_calendar(std::move(dependencies.calendar)), m_writeLine(std::move(dependencies.writeLine)),
      m_guardStore(dependencies.guardStore ? std::move(dependencies.guardStore)
                                           : std::make_unique<GuardRecordStore>()),
      m_bootClock(std::move(dependencies.bootClock)),
      m_unlockDelaySeconds(std::move(dependencies.unlockDelaySeconds)),
      m_closesOutsideLocks(std::move(dependencies.closesOutsideLocks)),
      m_strictMode(std::move(dependencies.strictMode))
{
    // The observers hold a QPointer, so a callback arriving after the agent is destroyed does
    // nothing instead of reaching a dead object.
    QPointer<TarnwallAgent> self(this);
    m_engine.setObservers(EngineHost::Observers{[self](const AccessibilityBlockerEvent& event) {
                                                    if (self)
                                                        self->report(event);
                                                },
                                                [self](const ApplicationClosing& closing) {
                                                    if (self)
                                                        self->report(closing);
                                                },
                                                [](const QString& error) {
                                                    qCCritical(lcAgent).noquote()
                                                        << QStringLiteral("记录拦截事件失败：") + error;
                                                },
                                                [](const QString& error) {
                                                    qCCritical(lcAgent).noquote()
                                                        << QStringLiteral("记录关闭应用失败：") + error;
                                                }});
    m_timer.setInterval(kReloadIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TarnwallAgent::timerTick);
    // Each version the store marks as good is copied to the last-good file. Without a lastGood no
    // listener is set, and fallBackToLastGood then has no copy to use.
    if (m_lastGood) {
        m_store->setGoodVersionListener([lastGood = m_lastGood.get()](const QByteArray& bytes) {
            if (const Result<void> kept = lastGood->remember(bytes); !kept)
                qCCritical(lcAgent).noquote() << QStringLiteral("保存上次有效配置失败：") + kept.error();
        });
    }
}

// The guard record is loaded before the first timerTick, so holdLock starts from the stored guard
// and the first clock comparison uses the reading saved with it. A read failure is logged, and the
// agent runs with no guard.
void TarnwallAgent::start()
{
    writeStdout(QStringLiteral("TarnwallAgent diag build started"));
    if (Result<std::optional<GuardRecord>> record = m_guardStore->load(); !record) {
        qCCritical(lcAgent).noquote() << QStringLiteral("读取锁定记录失败：") + record.error();
    } else if (record.value()) {
        m_guard = *record.value();
        m_lastReading = m_guard->reading;
    }
    // One pass runs before the engine starts, so the engine's first rule query reads the loaded
    // configuration rather than the built-in sample whenever the file could be read.
    timerTick();

    if (!blocker().isTrusted()) {
        qCCritical(lcAgent).noquote() << QStringLiteral("缺少辅助功能权限，已请求授权");
        blocker().requestPermissionPrompt();
    }

    QPointer<TarnwallAgent> self(this);
    // The engine pulls the rules in force through these callbacks, computed from m_snapshot at the
    // clock's current time. Once the agent is gone, they return empty lists.
    m_engine.start(EngineHost::InForce{[self] { return self ? self->currentRules() : QList<BlockedSite>(); },
                                       [self] {
                                           return self ? self->currentApplications()
                                                       : QList<BlockedApplication>();
                                       }});

    m_timer.start();

    qCInfo(lcAgent).noquote() << QStringLiteral("TarnwallAgent 已启动，辅助功能权限：") +
                                     (blocker().isTrusted() ? QStringLiteral("已授权")
                                                            : QStringLiteral("未授权"));
    writeStdout(QStringLiteral("TarnwallAgent started trusted=") +
                (blocker().isTrusted() ? QStringLiteral("true") : QStringLiteral("false")));
}

QList<BlockedSite> TarnwallAgent::currentRules() const
{
    return m_snapshot.effectiveBlockedSites(m_clock->now(), m_calendar());
}

QList<BlockedApplication> TarnwallAgent::currentApplications() const
{
    return m_snapshot.effectiveBlockedApplications(m_clock->now(), m_calendar());
}

void TarnwallAgent::report(const ApplicationClosing& closing)
{
    writeStdout(QStringLiteral("closed application ") + closing.application.desktopFileID);
}

void TarnwallAgent::timerTick()
{
    reloadSnapshot();
    const ClockReading reading = readClocks();
    // clockMoved is computed here, before holdLock replaces m_lastReading, so recordGuard can
    // still learn that the clock moved on this pass.
    const bool clockMoved = m_lastReading && ClockJump::between(*m_lastReading, reading).has_value();
    // Nothing is held before a configuration was read: the one in memory is only the sample.
    // Until a restored lock is saved, nothing else is decided on the changed file.
    if (!m_hasLoadedSnapshot) {
        reconcileExpiredActivation(reading.wall);
    } else if (holdLock(reading)) {
        reconcileExpiredActivation(reading.wall);
        recordGuard(reading, clockMoved);
    }
    // Strict mode gets the guard's unlock wait (0 with no guard), and as its steady time the boot
    // clock when there is one, else wall milliseconds.
    if (m_strictMode && m_hasLoadedSnapshot)
        m_strictMode->update(m_snapshot, reading.wall, m_calendar(), m_guard ? m_guard->unlockDelaySeconds : 0,
                             m_bootClock ? reading.bootMs : reading.wall.toMSecsSinceEpoch());
    watchBrowsers(reading);
}

void TarnwallAgent::watchBrowsers(const ClockReading& reading)
{
    if (!m_engine.browserWatch())
        return;
    const Calendar calendar = m_calendar();
    const bool rulesInForce = !m_snapshot.effectiveBlockedSites(reading.wall, calendar).isEmpty();
    const bool locked = LockGuard::isLockInForce(m_snapshot.activation, reading.wall) ||
                        m_snapshot.activeSchedule(reading.wall, calendar).has_value();
    // closes is true during a lock or an active schedule window. Outside them it is true unless
    // closesOutsideLocks exists and returns false.
    const bool closes = locked || !m_closesOutsideLocks || m_closesOutsideLocks();
    // The boot clock when there is one: a moved wall clock must not cut the grace short.
    const qint64 nowMs = m_bootClock ? reading.bootMs : reading.wall.toMSecsSinceEpoch();
    m_engine.watchBrowsers(nowMs, rulesInForce, closes);
}

ClockReading TarnwallAgent::readClocks() const
{
    ClockReading reading;
    reading.wall = m_clock->now();
    // Without a boot clock, bootMs and bootId keep ClockReading's defaults.
    if (m_bootClock) {
        reading.bootMs = m_bootClock->elapsedMs();
        reading.bootId = m_bootClock->bootId();
    }
    return reading;
}

bool TarnwallAgent::holdLock(const ClockReading& reading)
{
    // Works on a copy, so m_snapshot stays as loaded if the save below fails.
    BlockConfigurationSnapshot held = m_snapshot;
    QStringList notes;
    if (m_lastReading) {
        if (const std::optional<qint64> jump = ClockJump::between(*m_lastReading, reading)) {
            // Only a positive jump is passed to ClockJump::shiftForward, for both the copy and the
            // guard record. moved reflects the copy alone and only chooses the log wording.
            const bool moved =
                *jump > 0 && ClockJump::shiftForward(held.activation, m_lastReading->wall, *jump);
            if (*jump > 0 && m_guard)
                ClockJump::shiftForward(m_guard->guarded.activation, m_lastReading->wall, *jump);
            qCInfo(lcAgent).noquote()
                << QStringLiteral("系统时间被调整 ") + ClockJump::describe(*jump) +
                       (moved ? QStringLiteral("，锁定、待解锁和暂停的结束时间已随之顺延")
                              : QStringLiteral("，无需调整"));
        }
    }
    // Stored before any save, so a failed save does not report the same jump again on the next
    // pass.
    m_lastReading = reading;

    // Made again on another writer's version if the file changed in between, so that what the
    // lock allows in that version is kept too.
    const ConfigurationEdit hold = [this, &notes, wall = reading.wall,
                                    calendar = m_calendar()](BlockConfigurationSnapshot& snapshot) {
        if (!m_guard)
            return false;
        const BlockConfigurationSnapshot before = snapshot;
        notes = LockGuard::hold(*m_guard, snapshot, wall, calendar);
        return snapshot != before;
    };
    hold(held);
    // Nothing was shifted or restored, so nothing is written.
    if (held == m_snapshot)
        return true;
    if (m_isStoredFileUnreadable) {
        // Never written over an unreadable file: the held lock is enforced from memory.
        m_snapshot = std::move(held);
        return true;
    }
    Result<ConfigurationStore::Saved> saved = m_store->saveEdited(held, {hold});
    if (!saved) {
        qCCritical(lcAgent).noquote() << QStringLiteral("保存锁定失败：") + saved.error();
        return false;
    }
    // The saved snapshot, which may carry another writer's changes, becomes the one in force.
    m_snapshot = std::move(saved).value().snapshot;
    if (!notes.isEmpty())
        qCWarning(lcAgent).noquote() << QStringLiteral("配置文件的改动会提前结束锁定，已恢复：") +
                                            notes.join(QStringLiteral("、"));
    return true;
}

void TarnwallAgent::recordGuard(const ClockReading& reading, bool clockMoved)
{
    GuardRecord record;
    record.guarded = m_snapshot;
    record.reading = reading;
    // The wait in force when the lock began; the settings cannot change it while the lock runs.
    const bool lockContinues = m_guard && LockGuard::isLockInForce(m_guard->guarded.activation, reading.wall);
    // For example, a lock that began with a 300 s wait keeps 300 even if the settings now say 600.
    // When no lock continues, the current setting is recorded, or 0 without one.
    record.unlockDelaySeconds = lockContinues          ? m_guard->unlockDelaySeconds
                                : m_unlockDelaySeconds ? m_unlockDelaySeconds()
                                                       : 0;
    // Saved only when something changed or the clock moved, so the record is not rewritten every
    // second.
    const bool changed = !m_guard || clockMoved || m_guard->guarded != record.guarded ||
                         m_guard->unlockDelaySeconds != record.unlockDelaySeconds;
    if (!changed)
        return;
    if (const Result<void> saved = m_guardStore->save(record); !saved)
        qCCritical(lcAgent).noquote() << QStringLiteral("保存锁定记录失败：") + saved.error();
    // m_guard takes the new record even when saving failed, so holding continues from memory. The
    // next save is attempted only on the next change.
    m_guard = std::move(record);
}

void TarnwallAgent::reloadSnapshot()
{
    // Parsed only when the file changed; an unchanged file keeps the snapshot in memory, which
    // is what a full reload would have produced.
    // An unreadable version is reported once: polling it again answers "unchanged".
    Result<std::optional<BlockConfigurationSnapshot>> loaded = m_store->loadSnapshotIfChanged();
    if (!loaded) {
        qCCritical(lcAgent).noquote() << QStringLiteral("加载配置失败：") + loaded.error();
        // Only an unreadable file falls back; other load errors leave the snapshot in memory as it
        // is.
        if (m_store->isStoredFileUnreadable())
            fallBackToLastGood();
        return;
    }
    // An empty optional means unchanged: m_snapshot and the unreadable flag stay as they were.
    if (loaded.value()) {
        m_snapshot = std::move(*std::move(loaded).value());
        m_hasLoadedSnapshot = true;
        m_isStoredFileUnreadable = false;
    }
    // "Unchanged" for a version found unreadable is no load: nothing was read, so nothing is
    // summarised (what is in force then is the last good copy, told of once in the log).
    if (!m_isStoredFileUnreadable)
        logSnapshotSummaryIfNeeded();
}

void TarnwallAgent::fallBackToLastGood()
{
    m_isStoredFileUnreadable = true;
    // When a version was already read, it stays in force instead of the last-good copy.
    if (m_hasLoadedSnapshot) {
        qCCritical(lcAgent).noquote()
            << QStringLiteral("配置文件无法读取，继续执行上次成功读取的配置；文件保持原样");
        return;
    }
    // Without a lastGood, a failure result is built so that both cases take the same logging path.
    Result<BlockConfigurationSnapshot> lastGood =
        m_lastGood ? m_lastGood->load()
                   : Result<BlockConfigurationSnapshot>::failure(QStringLiteral("none kept"));
    if (!lastGood) {
        qCCritical(lcAgent).noquote()
            << QStringLiteral("配置文件无法读取，也没有可用的上次有效配置：") + lastGood.error();
        return;
    }
    m_snapshot = std::move(lastGood).value();
    m_hasLoadedSnapshot = true;
    // m_lastGood is non-null here, because a null one produced the failure handled above.
    qCCritical(lcAgent).noquote() << QStringLiteral("配置文件无法读取，改为执行上次成功读取的配置（") +
                                         m_lastGood->filePath() + QStringLiteral("）；文件保持原样");
}

void TarnwallAgent::reconcileExpiredActivation(const QDateTime& now)
{
    // The edit records what it did, so that the reason logged is the one of the version saved
    // when another writer changed the file in between.
    auto transition = std::make_shared<std::optional<ActivationExpiry::Transition>>();
    const ConfigurationEdit expire = [now, transition](BlockConfigurationSnapshot& snapshot) {
        *transition = ActivationExpiry::reconcile(snapshot.activation, now);
        return transition->has_value();
    };
    BlockConfigurationSnapshot changed = m_snapshot;
    // The edit is first tried on a copy; when nothing expires, nothing is written.
    if (!expire(changed))
        return;
    if (m_isStoredFileUnreadable) {
        // Never written over an unreadable file: the expiry holds in memory only.
        m_snapshot = std::move(changed);
    } else {
        Result<ConfigurationStore::Saved> saved = m_store->saveEdited(changed, {expire});
        if (!saved) {
            qCCritical(lcAgent).noquote() << QStringLiteral("保存激活状态失败：") + saved.error();
            return;
        }
        m_snapshot = std::move(saved).value().snapshot;
        // When the edit, run again on the stored version, found nothing to expire, nothing is
        // logged.
        if (!transition->has_value())
            return;
    }
    qCInfo(lcAgent).noquote() << QStringLiteral("激活状态已更新：") + ActivationExpiry::reason(**transition);
}

void TarnwallAgent::report(const AccessibilityBlockerEvent& event)
{
    switch (event.kind) {
    case AccessibilityBlockerEvent::Kind::Debug:
        qCDebug(lcAgent).noquote() << event.message;
        break;
    case AccessibilityBlockerEvent::Kind::Blocked:
        // The engine host records it.
        break;
    case AccessibilityBlockerEvent::Kind::PermissionMissing:
        qCCritical(lcAgent).noquote() << QStringLiteral("辅助功能权限缺失");
        break;
    }
}

void TarnwallAgent::logSnapshotSummaryIfNeeded()
{
    const QString& summary = m_summary.build(m_snapshot, m_clock->now(), m_calendar());
    // build returns its cached text on every call, so this comparison keeps an unchanged
    // configuration from being logged each second.
    if (summary == m_lastSnapshotSummary)
        return;
    m_lastSnapshotSummary = summary;
    qCInfo(lcAgent).noquote() << QStringLiteral("配置摘要：") + summary;
    writeStdout(QStringLiteral("config summary: ") + summary);
}

void TarnwallAgent::writeStdout(const QString& message)
{
    // The message is passed through LogText::escaped, then given the prefix and a final line feed,
    // as writeLine expects.
    const QString line = QStringLiteral("[TarnwallAgent][diag] ") + LogText::escaped(message) + u'\n';
    m_writeLine(line.toUtf8());
}
