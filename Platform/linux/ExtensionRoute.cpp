/*
 * Decides whether a browser process is reached. It reads the profile folder from the process's
 * command line and looks for a running native host that reports both that process id and that
 * profile folder.
 */
#include "ExtensionRoute.h"

#include "Platform/linux/BrowserInstance.h"
#include "Platform/linux/ProcFiles.h"

#include <algorithm>

ExtensionRoute::ExtensionRoute(HostPresence presence, QString procRoot)
    : m_presence(std::move(presence)), m_procRoot(std::move(procRoot))
{}

bool ExtensionRoute::reaches(const RunningApplication& browser)
{
    const QStringList arguments = ProcFiles::commandLine(m_procRoot, browser.processIdentifier);
    // A command line that cannot be read or is empty counts as unreached.
    if (arguments.isEmpty())
        return false;
    const QString profile = BrowserInstance::profileFolder(arguments);
    const QList<HostPresence::Host> hosts = m_presence.running();
    return std::any_of(hosts.cbegin(), hosts.cend(), [&](const HostPresence::Host& host) {
        return host.browserProcess == browser.processIdentifier && host.profileFolder == profile;
    });
}
