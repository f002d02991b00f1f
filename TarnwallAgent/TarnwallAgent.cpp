#include "TarnwallAgent.h"

#include "AgentLogging.h"
#include "ConfigurationSummary.h"
#include "Shared/ActivationExpiry.h"

#include <QPointer>

TarnwallAgent::TarnwallAgent(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_store(std::move(dependencies.store)),
      m_activityLogStore(std::move(dependencies.activityLogStore)),
      m_blocker(std::move(dependencies.blocker)), m_clock(std::move(dependencies.clock)),
      m_calendar(std::move(dependencies.calendar)), m_writeLine(std::move(dependencies.writeLine))
{
    m_timer.setInterval(kReloadIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TarnwallAgent::timerTick);
}

void TarnwallAgent::start()
{
    writeStdout(QStringLiteral("TarnwallAgent diag build started"));
    reloadSnapshot();
    reconcileExpiredActivation(m_clock->now());

    if (!m_blocker->isTrusted()) {
        qCCritical(lcAgent).noquote() << QStringLiteral("缺少辅助功能权限，已请求授权");
        m_blocker->requestPermissionPrompt();
    }

    QPointer<TarnwallAgent> self(this);
    m_blocker->start([self] { return self ? self->currentRules() : QList<BlockedSite>(); },
                     [self](const AccessibilityBlockerEvent& event) {
                         if (self)
                             self->handle(event);
                     });

    m_timer.start();

    qCInfo(lcAgent).noquote() << QStringLiteral("TarnwallAgent 已启动，辅助功能权限：") +
                                     (m_blocker->isTrusted() ? QStringLiteral("已授权")
                                                             : QStringLiteral("未授权"));
    writeStdout(QStringLiteral("TarnwallAgent started trusted=") +
                (m_blocker->isTrusted() ? QStringLiteral("true") : QStringLiteral("false")));
}

QList<BlockedSite> TarnwallAgent::currentRules() const
{
    return m_snapshot.effectiveBlockedSites(m_clock->now(), m_calendar());
}

void TarnwallAgent::timerTick()
{
    reloadSnapshot();
    reconcileExpiredActivation(m_clock->now());
}

void TarnwallAgent::reloadSnapshot()
{
    // Parsed only when the file changed; an unchanged file keeps the snapshot in memory, which
    // is what a full reload would have produced.
    Result<std::optional<BlockConfigurationSnapshot>> loaded = m_store->loadSnapshotIfChanged();
    if (!loaded) {
        qCCritical(lcAgent).noquote() << QStringLiteral("加载配置失败：") + loaded.error();
        return;
    }
    if (loaded.value())
        m_snapshot = std::move(*std::move(loaded).value());
    logSnapshotSummaryIfNeeded();
}

void TarnwallAgent::reconcileExpiredActivation(const QDateTime& now)
{
    BlockConfigurationSnapshot changed = m_snapshot;
    const auto transition = ActivationExpiry::reconcile(changed.activation, now);
    if (!transition)
        return;
    if (const Result<void> saved = m_store->saveSnapshot(changed); !saved) {
        qCCritical(lcAgent).noquote() << QStringLiteral("保存激活状态失败：") + saved.error();
        return;
    }
    m_snapshot = std::move(changed);
    qCInfo(lcAgent).noquote() << QStringLiteral("激活状态已更新：") + ActivationExpiry::reason(*transition);
}

void TarnwallAgent::handle(const AccessibilityBlockerEvent& event)
{
    switch (event.kind) {
    case AccessibilityBlockerEvent::Kind::Debug:
        qCDebug(lcAgent).noquote() << event.message;
        break;
    case AccessibilityBlockerEvent::Kind::Blocked: {
        // Recorded from the event loop, at the moment the unit runs; the URL is not kept.
        m_activityLogStore->recordLater(
            this, [clock = m_clock] { return clock->now(); }, event.hostname, event.matchedDomain,
            [](const QString& error) {
                qCCritical(lcAgent).noquote() << QStringLiteral("记录拦截事件失败：") + error;
            });
        break;
    }
    case AccessibilityBlockerEvent::Kind::PermissionMissing:
        qCCritical(lcAgent).noquote() << QStringLiteral("辅助功能权限缺失");
        break;
    }
}

void TarnwallAgent::logSnapshotSummaryIfNeeded()
{
    const QString& summary = m_summary.build(m_snapshot, m_clock->now(), m_calendar());
    if (summary == m_lastSnapshotSummary)
        return;
    m_lastSnapshotSummary = summary;
    qCInfo(lcAgent).noquote() << QStringLiteral("配置摘要：") + summary;
    writeStdout(QStringLiteral("config summary: ") + summary);
}

void TarnwallAgent::writeStdout(const QString& message)
{
    const QString line = QStringLiteral("[TarnwallAgent][diag] ") + message + u'\n';
    m_writeLine(line.toUtf8());
}
