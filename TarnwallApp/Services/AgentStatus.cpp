/*
 * Works out whether the agent runs and who keeps it running. The lock names the running agent's
 * process, and that process's control-group file shows whether it sits in the systemd unit. text()
 * turns the state into the settings sheet's line.
 */
#include "AgentStatus.h"

#include "Shared/AgentInstanceLock.h"
#include "SystemdUserService.h"

#include <QCoreApplication>
#include <QFile>

AgentStatus AgentStatus::read(const QString& lockPath, const QString& procRoot)
{
    // Starts as NotRunning with no process id, which is what comes back when the lock names no
    // agent.
    AgentStatus status;
    status.processId = AgentInstanceLock::runningAgent(lockPath);
    if (!status.processId)
        return status;
    // systemd puts each service in a control group named after its unit.
    QFile groups(procRoot + u'/' + QString::number(*status.processId) + QStringLiteral("/cgroup"));
    const QByteArray unit = QByteArrayLiteral("/") + SystemdUserService::unitName().toUtf8();
    bool underSystemd = false;
    // A cgroup file that cannot be opened leaves underSystemd false, so the agent is reported as
    // running on its own.
    if (groups.open(QIODevice::ReadOnly)) {
        // Any one line ending in "/" plus the unit name is enough.
        for (const QByteArray& line : groups.readAll().split('\n'))
            underSystemd = underSystemd || line.endsWith(unit);
    }
    status.state = underSystemd ? State::UnderSystemd : State::OnItsOwn;
    return status;
}

QString AgentStatus::text() const
{
    switch (state) {
    case State::UnderSystemd:
        return QCoreApplication::translate("AgentStatus", "后台代理：运行中，由 systemd 保持运行");
    case State::OnItsOwn:
        return QCoreApplication::translate("AgentStatus", "后台代理：运行中（独立进程，未使用 systemd）");
    case State::NotRunning:
        break;
    }
    // Reached for NotRunning and for any value the switch does not return on.
    return QCoreApplication::translate("AgentStatus", "后台代理：未运行，退出 Tarnwall 后屏蔽将停止");
}
