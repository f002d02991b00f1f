/*
 * Runs Chromium on an Xvfb display with a caller-given HOME and XDG_CONFIG_HOME, keeping that
 * environment in m_environment so open() can start a second chromium with the same switches and
 * profile to pass an address to the first. start() must run before open(), which otherwise has no
 * environment prepared. stop() ends the browser, drains its output, then ends the display;
 * output() returns the tail of the browser's output together with what each open() collected.
 */
#include "UserChromium.h"

#include "ChromiumProcess.h"
#include "ProcessTree.h"
#include "tests/support/WaitUntil.h"

#include <QStandardPaths>

UserChromium::~UserChromium()
{
    stop();
}

QStringList UserChromium::arguments() const
{
    // Shared by start() and open() so the second invocation uses the same profile-affecting
    // switches as the running browser.
    return {QStringLiteral("--no-sandbox"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-quic"),
            QStringLiteral("--password-store=basic"),
            QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1")};
}

Result<void> UserChromium::start(const QString& home, const QString& configHome, const QString& url,
                                 const QStringList& extraArguments)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return Result<void>::failure(QStringLiteral("Xvfb is not installed"));
    // -displayfd: the server picks a free display and writes its number when it is ready.
    m_display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1280x800x24")});
    QByteArray number;
    if (!waitUntil(
            [&] {
                number += m_display.readAllStandardOutput();
                // The wait ends on a full line or on Xvfb exiting; the second check below turns an
                // exit before any line into a failure.
                return number.contains('\n') || m_display.state() == QProcess::NotRunning;
            },
            10000) ||
        !number.contains('\n'))
        return Result<void>::failure(QStringLiteral("Xvfb did not start: ") +
                                     QString::fromLocal8Bit(m_display.readAllStandardError()));

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    // A reported "99\n" becomes DISPLAY ":99".
    m_environment.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(number.trimmed()));
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_browser.setProcessEnvironment(m_environment);
    m_browser.setProcessChannelMode(QProcess::MergedChannels);
    // Order of the command: shared switches, then the caller's extras, then the address if one was
    // given.
    QStringList browserArguments = arguments() << extraArguments;
    if (!url.isEmpty())
        browserArguments << url;
    m_browser.start(ChromiumProcess::executable(), browserArguments);
    if (!m_browser.waitForStarted(10000))
        return Result<void>::failure(QStringLiteral("chromium did not start: ") + m_browser.errorString());
    return Result<void>::success();
}

Result<void> UserChromium::open(const QString& url)
{
    // A second chromium on the same profile hands its address over and exits, so its end is
    // awaited rather than its start.
    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(ChromiumProcess::executable(), arguments() << url);
    // If it has not ended within 20 s it is stopped with any processes it started.
    if (!second.waitForFinished(20000)) {
        ProcessTree::stop(second);
        return Result<void>::failure(QStringLiteral("chromium did not hand the address on"));
    }
    // Its output is kept with the browser's so output() shows it too.
    m_output += second.readAll();
    return Result<void>::success();
}

void UserChromium::stop()
{
    // The browser is ended while its display still runs; the display goes last.
    ProcessTree::stop(m_browser);
    output();
    ProcessTree::stop(m_display);
}

QByteArray UserChromium::output()
{
    m_output += m_browser.readAll();
    // Only the last 6000 bytes are returned, the part nearest a failure.
    return m_output.right(6000);
}
