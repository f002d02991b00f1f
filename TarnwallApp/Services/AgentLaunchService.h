#pragma once

#include "AgentLaunchEnvironment.h"
#include "AgentServiceDefinition.h"
#include "Shared/Result.h"
#include "ToolRunner.h"

#include <QFuture>

#include <functional>
#include <optional>

// Keeps the background agent registered with the user's service manager so that it starts at
// login, restarts whenever it ends and runs the copy beside this application. Writes the
// service file only when its bytes changed, then always re-registers and restarts the agent.
// Where the service manager does not answer (no systemd user manager), it starts the agent as a
// process of its own and writes an XDG autostart entry instead, and says so. Reports only
// through "[Tarnwall][agent] " lines; never tells the caller anything.
class AgentLaunchService
{
public:
    using Flavour = std::function<Result<AgentServiceDefinition>(const AgentLaunchEnvironment&)>;

    struct Options
    {
        AgentLaunchEnvironment environment;
        // launchd or systemd.
        Flavour flavour;
        // Replaces the flavour's tool, for tests.
        std::optional<QString> toolPath;
        ToolRunner::LineWriter output;
        ToolRunner::Timing timing;
    };

    // launchd on macOS, a systemd user service elsewhere; this process's user and folders,
    // reports on standard output.
    static AgentLaunchService forThisSystem();
    // One unbuffered write per line, so that lines from different threads never mix.
    static ToolRunner::LineWriter standardOutput();

    explicit AgentLaunchService(Options options);

    // The whole installation on the calling thread; at most about 3 s per tool run.
    void installOrRefresh() const;
    // Starts installOrRefresh() on a background thread of low priority and returns at once.
    // Installations run one at a time. The future only lets tests wait for the end.
    QFuture<void> installOrRefreshInBackground() const;

private:
    // Whether the file now holds new bytes; an error text when it could not be written.
    Result<bool> writeServiceFileIfChanged(const AgentServiceDefinition& definition) const;
    static Result<bool> writeFileIfChanged(const QString& path, const QByteArray& bytes);
    // Without a service manager: the agent as a process of its own unless one runs, and an
    // autostart entry for the next login.
    void runOnItsOwn() const;
    // The agent's process id.
    Result<qint64> startDetached() const;
    void say(const QString& message) const;

    Options m_options;
};
