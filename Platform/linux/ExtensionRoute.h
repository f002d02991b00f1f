#pragma once

#include "Platform/BrowserRoute.h"
#include "Platform/linux/HostPresence.h"

// The extension route: a browser is reached while Tarnwall's native host runs for it. The host
// runs only while the extension is installed, enabled and connected, so a browser whose user
// removed the extension counts as unreached.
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
