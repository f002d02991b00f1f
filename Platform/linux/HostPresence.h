#pragma once

#include "Shared/Result.h"

#include <QSet>
#include <QString>

// Which browsers have a native host running right now: each host keeps a file named after its
// process id in the user's runtime folder, holding the name of the browser that started it.
// A file whose process is gone (a host that was killed) is not counted.
class HostPresence
{
public:
    explicit HostPresence(QString folder = defaultFolder(), QString procRoot = QStringLiteral("/proc"));
    ~HostPresence();

    // <runtime folder>/tarnwall/browser-hosts
    static QString defaultFolder();

    // Announces this process as the host of `browserName` until it ends or withdraws.
    Result<void> announce(const QString& browserName);
    void withdraw();

    // The names of the browsers whose host runs.
    QSet<QString> connectedBrowsers() const;

private:
    QString m_folder;
    QString m_procRoot;
    QString m_announced;
};
