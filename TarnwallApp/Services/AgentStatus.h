#pragma once

#include <QString>

#include <optional>

// Whether the background agent runs for this user, and who keeps it running, as the settings
// sheet tells it. Read from the agent's one-agent lock and the process's control group; cheap
// enough to ask once a second.
struct AgentStatus
{
    enum class State
    {
        NotRunning,
        // In the systemd user service, which restarts it.
        UnderSystemd,
        // A process of its own, started without a service manager.
        OnItsOwn,
    };

    State state = State::NotRunning;
    std::optional<qint64> processId;

    // `lockPath` is the agent's lock (AgentInstanceLock), `procRoot` the process folder.
    static AgentStatus read(const QString& lockPath, const QString& procRoot = QStringLiteral("/proc"));

    // "后台代理：…", in words for the user.
    QString text() const;
};
