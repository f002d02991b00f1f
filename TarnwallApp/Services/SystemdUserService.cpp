#include "SystemdUserService.h"

#include "LaunchdAgent.h"

namespace {
bool hasControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// systemd expands "%" specifiers in the command and the log paths.
QString escapeSpecifiers(QString text)
{
    return text.replace(u'%', QStringLiteral("%%"));
}

// systemd refuses these in the program's path, escaped or not.
bool canBeProgramPath(const QString& path)
{
    return !hasControlCharacters(path) && !path.contains(u'"') && !path.contains(u'\'') &&
           !path.contains(u'\\');
}
} // namespace

QString SystemdUserService::unitName()
{
    return LaunchdAgent::label() + QStringLiteral(".service");
}

QString SystemdUserService::unitPath(const AgentLaunchEnvironment& environment)
{
    return environment.configHome + QStringLiteral("/systemd/user/") + unitName();
}

Result<QByteArray> SystemdUserService::unitFile(const AgentLaunchEnvironment& environment)
{
    if (!canBeProgramPath(environment.agentExecutable))
        return Result<QByteArray>::failure(
            QStringLiteral("the agent's path holds quotes, backslashes or control characters, which systemd "
                           "refuses in a program path"));
    const QString text =
        QStringLiteral("[Unit]\n"
                       "Description=Tarnwall background agent\n"
                       // Restart however often it ends, as the agent must keep running.
                       "StartLimitIntervalSec=0\n"
                       "\n"
                       "[Service]\n"
                       // Quoted for spaces; systemd expands no variables in the program's path.
                       "ExecStart=\"") +
        escapeSpecifiers(environment.agentExecutable) +
        QStringLiteral("\"\n"
                       "Restart=always\n"
                       // Status 0 is a second agent leaving the one that runs alone; the agent
                       // itself never ends with it.
                       "RestartPreventExitStatus=0\n"
                       "RestartSec=2\n"
                       // The journal rotates; files appended to would grow without bound.
                       "StandardOutput=journal\n"
                       "StandardError=journal\n"
                       "\n"
                       "[Install]\n"
                       "WantedBy=default.target\n");
    return text.toUtf8();
}

Result<AgentServiceDefinition> SystemdUserService::definition(const AgentLaunchEnvironment& environment)
{
    Result<QByteArray> unit = unitFile(environment);
    if (!unit)
        return Result<AgentServiceDefinition>::failure(unit.error());

    const QString user = QStringLiteral("--user");
    AgentServiceDefinition definition;
    definition.serviceFilePath = unitPath(environment);
    definition.serviceFile = std::move(unit).value();
    definition.privateFolder = environment.stateFolder;
    definition.toolName = QStringLiteral("systemctl");
    definition.toolPath = QStringLiteral("systemctl");
    // Fails to connect without a user manager (a container, a session started without it).
    definition.probe = QStringList{user, QStringLiteral("show"), QStringLiteral("--property=Version")};
    definition.registration = {
        {{user, QStringLiteral("daemon-reload")}, false},
        {{user, QStringLiteral("enable"), unitName()}, false},
        // restart also starts a service that is not running.
        {{user, QStringLiteral("restart"), unitName()}, false},
    };
    return definition;
}
