/*
 * Installs or refreshes the agent's registration. `installOrRefresh` first checks that the agent
 * file exists. It then builds the service definition through the flavour and runs the definition's
 * probe with a `ToolRunner`. If the probe fails, it switches to `runOnItsOwn`, which starts the
 * agent directly and writes an autostart entry. Otherwise it writes the service file when its
 * bytes differ and runs every registration step. The background variant runs the same work on a
 * detached low-priority thread, serialized by a process-wide mutex. All reporting goes through
 * `say`.
 */
#include "AgentLaunchService.h"

#include "LaunchdAgent.h"
#include "Shared/AgentInstanceLock.h"
#include "Shared/PrivateFile.h"
#include "Shared/StandardOutput.h"
#include "SystemdUserService.h"
#include "XdgAutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPromise>
#include <QSaveFile>

#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// Background work yields to the interface.
constexpr int kBackgroundNiceness = 10;

// A function-local static, so every service copy and every thread share one mutex, created on
// first use.
std::mutex& installationMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

AgentLaunchService AgentLaunchService::forThisSystem()
{
    Options options;
    options.environment = AgentLaunchEnvironment::current();
#ifdef Q_OS_MACOS
    options.flavour = &LaunchdAgent::definition;
#else
    options.flavour = &SystemdUserService::definition;
#endif
    options.output = standardOutput();
    return AgentLaunchService(std::move(options));
}

ToolRunner::LineWriter AgentLaunchService::standardOutput()
{
    return [](const QString& line) {
        // The newline is added before a single write, so a line is never split from its end.
        StandardOutput::write(line.toLocal8Bit() + '\n');
    };
}

AgentLaunchService::AgentLaunchService(Options options) : m_options(std::move(options)) {}

void AgentLaunchService::installOrRefresh() const
{
    const QString& agent = m_options.environment.agentExecutable;
    // If the agent is missing, nothing is registered and only a report is made.
    if (!QFileInfo::exists(agent)) {
        say(QStringLiteral("helper not found at ") + agent);
        return;
    }

    const Result<AgentServiceDefinition> definition = m_options.flavour(m_options.environment);
    if (!definition) {
        say(QStringLiteral("failed to install launch agent: ") + definition.error());
        return;
    }
    // A `toolPath` option, when set, replaces the definition's tool path.
    const ToolRunner runner(definition->toolName, m_options.toolPath.value_or(definition->toolPath),
                            m_options.output, m_options.timing);
    // A non-zero probe result means the service manager did not answer, so registration is skipped
    // for the fallback.
    if (definition->probe && runner.run(*definition->probe, true) != 0) {
        runOnItsOwn();
        return;
    }

    const Result<bool> written = writeServiceFileIfChanged(definition.value());
    if (!written) {
        say(QStringLiteral("failed to install launch agent: ") + written.error());
        return;
    }

    // Every step runs in order whether or not the file changed; their results are not checked
    // here.
    for (const ToolInvocation& invocation : definition->registration)
        runner.run(invocation.arguments, invocation.allowFailure);

    // Reported only when new bytes were written.
    if (written.value())
        say(QStringLiteral("launch agent installed at ") + definition->serviceFilePath);
}

QFuture<void> AgentLaunchService::installOrRefreshInBackground() const
{
    // The future is taken and started before the promise moves into the thread. The lambda
    // captures a copy of this service, so the thread does not depend on the caller's object.
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    // A detached thread rather than a pool: quitting the application never waits for it.
    std::thread([service = *this, promise = std::move(promise)]() mutable {
#ifdef Q_OS_LINUX
        // Linux applies a process priority call to the one thread it names.
        ::setpriority(PRIO_PROCESS, ::gettid(), kBackgroundNiceness);
#endif
        {
            // Two registration sequences must not interleave.
            const std::lock_guard lock(installationMutex());
            service.installOrRefresh();
        }
        // Finished after the lock is released.
        promise.finish();
    }).detach();
    return future;
}

void AgentLaunchService::runOnItsOwn() const
{
    const AgentLaunchEnvironment& environment = m_options.environment;
    const QString intro = QStringLiteral("no systemd user manager answered; ");
    // If the lock shows an agent already running, a second copy is not started.
    if (const auto running = AgentInstanceLock::runningAgent(environment.agentLockPath)) {
        say(intro + QStringLiteral("the agent already runs on its own (process %1)").arg(*running));
    } else if (const Result<qint64> started = startDetached(); started) {
        say(intro + QStringLiteral("started the agent on its own (process %1)").arg(started.value()));
    } else {
        say(intro + QStringLiteral("failed to start the agent on its own: ") + started.error());
    }

    // So that it starts again at the next login.
    const QString entryPath = XdgAutostartEntry::path(environment);
    const Result<QByteArray> entry = XdgAutostartEntry::contents(environment);
    const Result<bool> written =
        entry ? writeFileIfChanged(entryPath, entry.value()) : Result<bool>::failure(entry.error());
    if (!written)
        say(QStringLiteral("failed to write the autostart entry: ") + written.error());
    else if (written.value())
        say(QStringLiteral("autostart entry written at ") + entryPath);
}

Result<qint64> AgentLaunchService::startDetached() const
{
    const AgentLaunchEnvironment& environment = m_options.environment;
    // The log files below live in the state folder, so it must exist first.
    if (Result<void> created = PrivateFile::ensureFolder(environment.stateFolder); !created)
        return Result<qint64>::failure(created.error());
    // Its own session, not a child: it keeps running when the application ends.
    QProcess agent;
    agent.setProgram(environment.agentExecutable);
    agent.setWorkingDirectory(environment.homeFolder);
    agent.setStandardInputFile(QProcess::nullDevice());
    agent.setStandardOutputFile(environment.stateFolder + QStringLiteral("/TarnwallAgent.out.log"),
                                QIODevice::Append);
    agent.setStandardErrorFile(environment.stateFolder + QStringLiteral("/TarnwallAgent.err.log"),
                               QIODevice::Append);
    qint64 processId = 0;
    // The started agent's process id is written into `processId`.
    if (!agent.startDetached(&processId))
        return Result<qint64>::failure(agent.errorString());
    return processId;
}

Result<bool> AgentLaunchService::writeServiceFileIfChanged(const AgentServiceDefinition& definition) const
{
    // An empty private folder means the definition needs none.
    if (!definition.privateFolder.isEmpty()) {
        if (Result<void> created = PrivateFile::ensureFolder(definition.privateFolder); !created)
            return Result<bool>::failure(created.error());
    }
    return writeFileIfChanged(definition.serviceFilePath, definition.serviceFile);
}

Result<bool> AgentLaunchService::writeFileIfChanged(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The service manager's and the desktop's folders are the user's: created with default
    // attributes, never changed.
    if (!QDir().mkpath(folder))
        return Result<bool>::failure(QStringLiteral("cannot create folder ") + folder);

    // An unreadable file is simply rewritten.
    QFile existing(path);
    // Identical bytes return false without writing, so the file is left untouched.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return false;
    existing.close();

    // `QSaveFile` writes to a temporary file and replaces the target only on `commit`, so readers
    // never see half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result<bool>::failure(file.errorString());
    // On a short write, `cancelWriting` discards the temporary file and leaves the old one in
    // place.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Result<bool>::failure(reason);
    }
    if (!file.commit())
        return Result<bool>::failure(file.errorString());
    return true;
}

void AgentLaunchService::say(const QString& message) const
{
    m_options.output(QStringLiteral("[Tarnwall][agent] ") + message);
}
