#pragma once

#include "Platform/BrowserRoute.h"
#include "Platform/linux/HostPresence.h"

// The extension route: a browser instance is reached while a native host it started runs. The
// host runs only while the extension is installed, enabled and connected in that instance, so
// a browser whose user removed the extension, or a second instance of the same browser with a
// profile folder of its own, counts as unreached. Which browser it is does not matter: a
// Firefox ESR started under another program name is reached all the same.
class ExtensionRoute : public BrowserRoute
{
public:
    explicit ExtensionRoute(HostPresence presence = HostPresence(),
                            QString procRoot = QStringLiteral("/proc"));

    bool reaches(const RunningApplication& browser) override;

private:
    HostPresence m_presence;
    QString m_procRoot;
};
