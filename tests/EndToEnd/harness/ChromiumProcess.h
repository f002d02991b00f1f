#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A headless Chromium with a fresh profile and home, started with --remote-debugging-port=0 the
// way a user would start it for Tarnwall, every host name resolving to the loopback address.
class ChromiumProcess
{
public:
    ChromiumProcess();
    ~ChromiumProcess();

    // The chromium executable on PATH, or empty.
    static QString executable();

    // Waits for the browser to announce its debugging port.
    Result<void> start(int timeoutMs = 30000);
    // Ends the browser by its process id and waits for it.
    void stop();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    QString browserPath() const { return m_browserPath; }
    QString userDataFolder() const { return m_home.path() + QStringLiteral("/profile"); }
    // What the browser wrote, for a failure message.
    QByteArray output();

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
    QString m_browserPath;
};
