/*
 * Lists where the agent program may sit relative to the application's folder, in order of
 * preference. `locate` returns the first one that is a file. When none is found, it falls back to
 * the bundle path on macOS and the libexec path elsewhere.
 */
#include "AgentExecutable.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kAgentName = QStringLiteral("TarnwallAgent");

// `cleanPath` folds the `..` parts, so the result is a plain path.
QString under(const QString& folder, const QString& relative)
{
    return QDir::cleanPath(folder + u'/' + relative);
}
} // namespace

QStringList AgentExecutable::candidates(const QString& applicationFolder)
{
    QStringList paths;
#ifdef Q_OS_MACOS
    // <bundle>/Contents/MacOS/Tarnwall ships the agent in <bundle>/Contents/Library/Helpers.
    paths << under(applicationFolder, QStringLiteral("../Library/Helpers/") + kAgentName);
#endif
    // The last entry joins a relative path, given at build time as a string literal, with the
    // agent name.
    paths << under(applicationFolder, kAgentName)
          // <build>/TarnwallApp/App/Tarnwall beside <build>/TarnwallAgent/TarnwallAgent.
          << under(applicationFolder, QStringLiteral("../../TarnwallAgent/") + kAgentName)
          << under(applicationFolder, QStringLiteral(TARNWALL_LIBEXEC_FROM_BIN "/") + kAgentName);
    return paths;
}

QString AgentExecutable::locate(const QString& applicationFolder)
{
    const QStringList paths = candidates(applicationFolder);
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile())
            return path;
    }
#ifdef Q_OS_MACOS
    // On macOS the first entry is the bundle's helpers folder.
    return paths.first();
#else
    // Elsewhere the last entry is the install prefix's libexec folder.
    return paths.last();
#endif
}
