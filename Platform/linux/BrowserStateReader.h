#pragma once

#include "Browsers/BrowserConnector.h"
#include "Browsers/BrowserState.h"
#include "Platform/linux/HostPresence.h"

#include <QList>

#include <functional>

// Looks at the computer for each supported browser: installed, running (and how it was
// started), connected through the extension, or the extension removed by the user.
class BrowserStateReader
{
public:
    struct Sources
    {
        QString configHome;
        QString procRoot = QStringLiteral("/proc");
        QString presenceFolder = HostPresence::defaultFolder();
        // Where Firefox's system folders are looked for: "/" but in tests.
        QString systemRoot = QStringLiteral("/");
        // Whether a program is on PATH.
        std::function<bool(const QString&)> isOnPath;

        // The real user's folders and PATH.
        static Sources system();
    };

    explicit BrowserStateReader(Sources sources);

    QList<BrowserState> readAll() const;

private:
    struct Process
    {
        const SupportedBrowser* browser;
        bool hasDebuggingSwitch;
    };
    QList<Process> runningBrowsers() const;
    bool isExtensionRemoved(const SupportedBrowser& browser) const;
    bool isSetUp(const SupportedBrowser& browser) const;

    Sources m_sources;
};
