#include "AgentLaunchService.h"

#include "LaunchdAgent.h"
#include "Shared/PrivateFile.h"
#include "Shared/StandardOutput.h"
#include "SystemdUserService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>

#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// Background work yields to the interface.
constexpr int kBackgroundNiceness = 10;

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
        StandardOutput::write(line.toLocal8Bit() + '\n');
    };
}

AgentLaunchService::AgentLaunchService(Options options) : m_options(std::move(options)) {}

void AgentLaunchService::installOrRefresh() const
{
    const QString& agent = m_options.environment.agentExecutable;
    if (!QFileInfo::exists(agent)) {
        say(QStringLiteral("helper not found at ") + agent);
        return;
    }

    const Result<AgentServiceDefinition> definition = m_options.flavour(m_options.environment);
    if (!definition) {
        say(QStringLiteral("failed to install launch agent: ") + definition.error());
        return;
    }
    const Result<bool> written = writeServiceFileIfChanged(definition.value());
    if (!written) {
        say(QStringLiteral("failed to install launch agent: ") + written.error());
        return;
    }

    const ToolRunner runner(definition->toolName, m_options.toolPath.value_or(definition->toolPath),
                            m_options.output, m_options.timing);
    for (const ToolInvocation& invocation : definition->registration)
        runner.run(invocation.arguments, invocation.allowFailure);

    if (written.value())
        say(QStringLiteral("launch agent installed at ") + definition->serviceFilePath);
}

QFuture<void> AgentLaunchService::installOrRefreshInBackground() const
{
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
        promise.finish();
    }).detach();
    return future;
}

Result<bool> AgentLaunchService::writeServiceFileIfChanged(const AgentServiceDefinition& definition) const
{
    const QString folder = QFileInfo(definition.serviceFilePath).absolutePath();
    // The service manager's folder is the user's: created with default attributes, never changed.
    if (!QDir().mkpath(folder))
        return Result<bool>::failure(QStringLiteral("cannot create folder ") + folder);
    if (!definition.privateFolder.isEmpty()) {
        if (Result<void> created = PrivateFile::ensureFolder(definition.privateFolder); !created)
            return Result<bool>::failure(created.error());
    }

    // An unreadable file is simply rewritten.
    QFile existing(definition.serviceFilePath);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == definition.serviceFile)
        return false;
    existing.close();

    QSaveFile file(definition.serviceFilePath);
    if (!file.open(QIODevice::WriteOnly))
        return Result<bool>::failure(file.errorString());
    if (file.write(definition.serviceFile) != definition.serviceFile.size()) {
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
