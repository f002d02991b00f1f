/*
 * Writes the XDG autostart desktop entry for the agent. Its path sits under the config home and is
 * named after the launchd label. Its contents run the agent's path, quoted for the Exec key,
 * hidden from menus and outside a terminal. A path with control characters is refused.
 */
#include "XdgAutostartEntry.h"

#include "LaunchdAgent.h"

namespace {
// The Exec key's quoting: the path in double quotes with ", `, $ and \ escaped by a backslash;
// then the value's own escaping doubles every backslash, and "%" is written "%%".
QString execValue(const QString& program)
{
    // Example: the path /a"b becomes /a\"b, then "/a\"b" in quotes, then "/a\\"b" once every
    // backslash is doubled; 50% becomes "50%%".
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}
} // namespace

QString XdgAutostartEntry::path(const AgentLaunchEnvironment& environment)
{
    return environment.configHome + QStringLiteral("/autostart/") + LaunchdAgent::label() +
           QStringLiteral(".desktop");
}

Result<QByteArray> XdgAutostartEntry::contents(const AgentLaunchEnvironment& environment)
{
    // Tests each UTF-16 unit for values below 0x20 and for 0x7F.
    for (const QChar c : environment.agentExecutable) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return Result<QByteArray>::failure(QStringLiteral(
                "the agent's path holds control characters, which an autostart entry cannot carry"));
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tarnwall background agent\n"
                                        "Exec=") +
                         execValue(environment.agentExecutable) +
                         QStringLiteral("\n"
                                        "NoDisplay=true\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}
