#pragma once

#include "Shared/Result.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which browser instances have a native host running right now. Each host keeps a file named
// after its process id in the user's runtime folder, naming the browser that started it: its
// name, its main process and its profile folder, and what the extension said of private windows.
// A file counts only while its host runs and that host was started by the very browser process
// the file names, so files left by a killed host, or written by another session sharing the
// folder, never vouch for a browser they do not belong to.
class HostPresence
{
public:
    struct Host
    {
        qint64 hostProcess = 0;
        // The browser's name in the browser table (chromium, firefox-esr, ...).
        QString browserName;
        qint64 browserProcess = 0;
        // As BrowserInstance::profileFolder reads it from the browser's command line.
        QString profileFolder;
        // Whether the extension may run in private windows; none until the extension said.
        std::optional<bool> privateWindowsAllowed;
    };

    explicit HostPresence(QString folder = defaultFolder(), QString procRoot = QStringLiteral("/proc"));
    ~HostPresence();
    HostPresence(const HostPresence&) = default;
    HostPresence& operator=(const HostPresence&) = default;

    // <runtime folder>/tarnwall/browser-hosts
    static QString defaultFolder();

    // Announces this process as the host of `host`'s browser until it ends or withdraws.
    Result<void> announce(const Host& host);
    // Records what the extension said of private windows beside the announcement.
    Result<void> setPrivateWindowsAllowed(bool allowed);
    void withdraw();

    // The hosts that run, each started by the browser process its file names.
    QList<Host> running() const;
    // The names of the browsers with such a host.
    QSet<QString> connectedBrowsers() const;

private:
    Result<void> write();
    bool isStartedBy(qint64 hostProcess, qint64 browserProcess) const;

    QString m_folder;
    QString m_procRoot;
    QString m_announced;
    Host m_host;
};
