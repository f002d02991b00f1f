#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Chromium started the way a user starts it: the default profile in the (temporary) home's
// configuration folder, no debugging switch, a window on a virtual X display. Every host name
// resolves to the loopback address. Addresses are opened as from a terminal: a second
// `chromium URL`, which hands the address to the running browser.
class UserChromium
{
public:
    ~UserChromium();

    // Starts a virtual display and the browser on it, showing `url` (none: what the browser
    // shows at a start of its own). Benchmarks add a debugging port of their own to watch the tab.
    Result<void> start(const QString& home, const QString& configHome, const QString& url,
                       const QStringList& extraArguments = {});
    void stop();
    qint64 processId() const { return m_browser.processId(); }
    bool isRunning() const { return m_browser.state() != QProcess::NotRunning; }
    // Opens the address in a new tab of the running browser.
    Result<void> open(const QString& url);

    // What the browser (and the native hosts it started) wrote, for a failure message.
    QByteArray output();

private:
    QStringList arguments() const;

    QProcess m_display;
    QProcess m_browser;
    QProcessEnvironment m_environment;
    QByteArray m_output;
};
