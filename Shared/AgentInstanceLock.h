#pragma once

#include <QLockFile>
#include <QString>

#include <optional>

// One agent per user: the agent holds this lock for as long as it runs. A second agent, started
// by hand or by another service manager, finds it held and leaves the first one alone.
class AgentInstanceLock
{
public:
    enum class Outcome
    {
        Claimed,
        HeldByAnotherAgent,
        // The lock could not be taken for another reason (for example an unwritable folder).
        Failed,
    };

    explicit AgentInstanceLock(const QString& filePath = defaultFilePath());

    // "agent.lock" in the runtime folder (the state folder without $XDG_RUNTIME_DIR).
    static QString defaultFilePath();
    // The process id of the agent that holds the lock at `filePath`, if one runs.
    static std::optional<qint64> runningAgent(const QString& filePath = defaultFilePath());

    // Takes the lock, kept until this object goes. Never waits.
    Outcome claim();
    // After HeldByAnotherAgent: that agent's process id, when the lock names it.
    std::optional<qint64> holder() const;
    // After Failed: what went wrong.
    QString errorText() const;

private:
    QString m_filePath;
    QLockFile m_lock;
};
