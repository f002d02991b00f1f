#include "ApplicationBlocker.h"

#include "EngineLogging.h"

#include <QMap>

ApplicationBlocker::ApplicationBlocker(std::shared_ptr<ProcessTable> processes,
                                       std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), m_processes(std::move(processes)), m_clock(std::move(clock))
{
    m_timer.setInterval(kScanInterval);
    connect(&m_timer, &QTimer::timeout, this, &ApplicationBlocker::tick);
}

void ApplicationBlocker::start(std::function<QList<BlockedApplication>()> rules,
                               std::function<void(const ApplicationClosing&)> onClosing)
{
    m_rules = std::move(rules);
    m_onClosing = std::move(onClosing);
    m_timer.start();
    tick();
}

const ApplicationMatcher& ApplicationBlocker::matcherFor(const QList<BlockedApplication>& rules)
{
    if (!m_matcher || rules != m_matcherRules) {
        m_matcherRules = rules;
        m_matcher.emplace(rules);
    }
    return *m_matcher;
}

void ApplicationBlocker::killOverdue(const QDateTime& now)
{
    for (Pending& pending : m_pending) {
        if (pending.killed || pending.killAt > now)
            continue;
        // Kept until it is gone from the list, so that it is never asked again.
        pending.killed = true;
        if (m_processes->send(pending.process, ProcessTable::Signal::Kill))
            qCInfo(lcApplications).noquote()
                << QStringLiteral("进程 %1 未按请求退出，已强制结束").arg(pending.process.processID);
    }
}

void ApplicationBlocker::tick()
{
    if (!m_rules)
        return;
    const QDateTime now = m_clock->now();
    killOverdue(now);
    const QList<BlockedApplication> rules = m_rules();
    // Nothing to look for: no look at the processes either.
    if (rules.isEmpty())
        return;

    const QList<RunningProcess> processes = m_processes->processes();
    // The same processes under the same rules: every match was asked to end at the last look.
    if (m_matcher && !m_unsignalled && processes == m_lastProcesses && rules == m_matcherRules)
        return;
    m_lastProcesses = processes;
    m_unsignalled = false;
    QHash<qint64, const RunningProcess*> byID;
    for (const RunningProcess& process : processes)
        byID.insert(process.processID, &process);
    // Those that ended (or whose id now names another process) need no second signal.
    m_pending.removeIf([&byID](const auto& pending) {
        const RunningProcess* current = byID.value(pending.key(), nullptr);
        return !current || current->startTicks != pending.value().process.startTicks;
    });

    const QHash<qint64, qsizetype> matchedByID = matcherFor(rules).match(processes);
    // In process-id order, so that signals and a closing's processes come in a stable order.
    QMap<qint64, qsizetype> matched;
    for (auto it = matchedByID.cbegin(); it != matchedByID.cend(); ++it)
        matched.insert(it.key(), *it);
    QMap<qsizetype, QMap<qint64, const RunningProcess*>> closings;
    for (auto it = matched.cbegin(); it != matched.cend(); ++it) {
        if (m_pending.contains(it.key()))
            continue;
        const RunningProcess* process = byID.value(it.key());
        if (!m_processes->send(*process, ProcessTable::Signal::Terminate)) {
            m_unsignalled = true;
            continue;
        }
        m_pending.insert(
            process->processID,
            Pending{*process, now.addMSecs(std::chrono::milliseconds(kKillDelay).count()), false});
        closings[*it].insert(process->processID, process);
    }

    for (auto it = closings.cbegin(); it != closings.cend(); ++it) {
        ApplicationClosing closing{rules.at(it.key()), {}};
        // The root: the closed process whose parent was not closed with it.
        for (const RunningProcess* process : *it) {
            if (!it->contains(process->parentID) && closing.processIDs.isEmpty())
                closing.processIDs.append(process->processID);
        }
        for (const qint64 id : it->keys()) {
            if (!closing.processIDs.contains(id))
                closing.processIDs.append(id);
        }
        qCInfo(lcApplications).noquote()
            << QStringLiteral("已关闭被屏蔽的应用 %1（进程 %2）")
                   .arg(closing.application.name, QString::number(closing.processIDs.first()));
        if (m_onClosing)
            m_onClosing(closing);
    }
}
