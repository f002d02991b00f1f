/*
 * Builds the launchd form of the agent's service. It writes a property list under the user's
 * LaunchAgents folder that keeps the agent alive, starts it at load and sends its output and
 * errors to two log files. It also lists the launchctl runs that register the agent in the user's
 * GUI domain. definition() joins these into an AgentServiceDefinition and fails when a path cannot
 * go into the list.
 */
#include "LaunchdAgent.h"

#include "Shared/AppIdentifier.h"

namespace {
// Checks each UTF-16 unit: anything below 0x20, tab and line feed included, and the units 0xFFFE
// and 0xFFFF make the text unfit.
bool fitsXml(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            return false;
    }
    return true;
}

QString logPath(const AgentLaunchEnvironment& environment, const QString& name)
{
    // The file name is appended directly under the home folder's Library/Logs.
    return environment.homeFolder + QStringLiteral("/Library/Logs/") + name;
}
} // namespace

QString LaunchdAgent::label()
{
    // Also the base of the systemd unit name and the autostart entry name.
    return AppIdentifier + QStringLiteral(".agent");
}

QString LaunchdAgent::domain(const AgentLaunchEnvironment& environment)
{
    return QStringLiteral("gui/") + QString::number(environment.userId);
}

QString LaunchdAgent::propertyListPath(const AgentLaunchEnvironment& environment)
{
    return environment.homeFolder + QStringLiteral("/Library/LaunchAgents/") + label() +
           QStringLiteral(".plist");
}

Result<QByteArray> LaunchdAgent::propertyList(const AgentLaunchEnvironment& environment)
{
    const QString outLog = logPath(environment, QStringLiteral("TarnwallAgent.out.log"));
    const QString errorLog = logPath(environment, QStringLiteral("TarnwallAgent.err.log"));
    // All three paths are checked before any text is built, so a failure returns no partial list.
    for (const QString& path : {environment.agentExecutable, outLog, errorLog}) {
        if (!fitsXml(path))
            return Result<QByteArray>::failure(
                QStringLiteral("a path holds control characters, which a property list cannot carry"));
    }

    // toHtmlEscaped covers &, <, > and the double quote, which is all that string content inside
    // the list needs.
    const auto string = [](const QString& text) -> QString {
        return QStringLiteral("<string>") + text.toHtmlEscaped() + QStringLiteral("</string>");
    };
    // Keys in sorted order, one tab per level, as the platform's writer lays them out.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                        "<plist version=\"1.0\">\n"
                                        "<dict>\n"
                                        "\t<key>KeepAlive</key>\n"
                                        "\t<true/>\n"
                                        "\t<key>Label</key>\n\t") +
                         string(label()) +
                         QStringLiteral("\n\t<key>ProcessType</key>\n"
                                        "\t<string>Background</string>\n"
                                        "\t<key>ProgramArguments</key>\n"
                                        "\t<array>\n\t\t") +
                         string(environment.agentExecutable) +
                         QStringLiteral("\n\t</array>\n"
                                        "\t<key>RunAtLoad</key>\n"
                                        "\t<true/>\n"
                                        "\t<key>StandardErrorPath</key>\n\t") +
                         string(errorLog) + QStringLiteral("\n\t<key>StandardOutPath</key>\n\t") +
                         string(outLog) + QStringLiteral("\n</dict>\n</plist>\n");
    // Written as UTF-8, matching the XML declaration at its head.
    return text.toUtf8();
}

Result<AgentServiceDefinition> LaunchdAgent::definition(const AgentLaunchEnvironment& environment)
{
    Result<QByteArray> plist = propertyList(environment);
    // The property list's failure message is passed on unchanged.
    if (!plist)
        return Result<AgentServiceDefinition>::failure(plist.error());

    const QString path = propertyListPath(environment);
    const QString gui = domain(environment);
    // The service target "gui/<uid>/<label>", named by enable and kickstart, while bootout and
    // bootstrap take the domain and the file.
    const QString target = gui + u'/' + label();

    AgentServiceDefinition definition;
    definition.serviceFilePath = path;
    definition.serviceFile = std::move(plist).value();
    definition.toolName = QStringLiteral("launchctl");
    definition.toolPath = QStringLiteral("/bin/launchctl");
    // Runs in this order each time: enable the target, unload any loaded copy (allowed to fail),
    // load it again from the new file, then kickstart -k, which kills a running instance and
    // starts it afresh.
    definition.registration = {
        {{QStringLiteral("enable"), target}, false},
        // Fails when the agent is not loaded yet, which is fine.
        {{QStringLiteral("bootout"), gui, path}, true},
        {{QStringLiteral("bootstrap"), gui, path}, false},
        {{QStringLiteral("kickstart"), QStringLiteral("-k"), target}, false},
    };
    // No probe is set, so launchd is always taken to be present, and no private folder is asked
    // for.
    return definition;
}
