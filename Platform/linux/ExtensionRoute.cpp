#include "ExtensionRoute.h"

#include "Platform/linux/ProcFiles.h"
#include "Shared/BrowserCatalog.h"

#include <QFileInfo>

ExtensionRoute::ExtensionRoute(HostPresence presence, QString procRoot)
    : m_presence(std::move(presence)), m_procRoot(std::move(procRoot))
{}

bool ExtensionRoute::reaches(const RunningApplication& browser)
{
    const QStringList arguments = ProcFiles::commandLine(m_procRoot, browser.processIdentifier);
    if (arguments.isEmpty())
        return false;
    const SupportedBrowser* supported =
        BrowserCatalog::forProcessName(QFileInfo(arguments.first()).fileName());
    return supported && m_presence.connectedBrowsers().contains(supported->name);
}
