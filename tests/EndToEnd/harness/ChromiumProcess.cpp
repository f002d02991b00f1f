/*
 * Starts a headless Chromium whose home and profile sit in a temporary folder, then polls the
 * profile for the DevToolsActivePort file until it parses into a port and browser path, which
 * port() and browserPath() report only after start() succeeds. Everything the browser writes is
 * merged into one stream, which output() appends to m_output before returning its tail. stop()
 * ends the browser and its helpers through ProcessTree and drains the last output, and the
 * destructor calls it, so a forgotten stop still ends the browser.
 */
#include "ChromiumProcess.h"

#include "Platform/linux/DevToolsActivePort.h"
#include "ProcessTree.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

ChromiumProcess::ChromiumProcess()
{
    // Merged so that output() reads one stream and a failure message shows stderr and stdout
    // interleaved as written.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ChromiumProcess::~ChromiumProcess()
{
    stop();
}

QString ChromiumProcess::executable()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

QByteArray ChromiumProcess::output()
{
    m_output += m_process.readAll();
    // Everything read is kept in m_output, but only the last 4000 bytes are returned, so a failure
    // message stays short and shows the end, where a crash reason would be.
    return m_output.right(4000);
}

Result<void> ChromiumProcess::start(int timeoutMs)
{
    const QString program = executable();
    if (program.isEmpty())
        return Result<void>::failure(QStringLiteral("chromium is not installed"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the real user's: no home, no display.
    environment.insert(QStringLiteral("HOME"), m_home.path());
    // Without XDG_CONFIG_HOME any configuration path falls back under the temporary HOME set just
    // above.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.start(program, {
                                 QStringLiteral("--headless"),
                                 QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--disable-quic"),
                                 QStringLiteral("--no-first-run"),
                                 QStringLiteral("--disable-background-networking"),
                                 QStringLiteral("--disable-component-update"),
                                 QStringLiteral("--disable-sync"),
                                 // Scripted window.open stands for a click on a link that opens one.
                                 QStringLiteral("--disable-popup-blocking"),
                                 QStringLiteral("--user-data-dir=") + userDataFolder(),
                                 QStringLiteral("--remote-debugging-port=0"),
                                 QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1"),
                                 QStringLiteral("about:blank"),
                             });
    if (!m_process.waitForStarted(timeoutMs))
        return Result<void>::failure(QStringLiteral("chromium did not start: ") + m_process.errorString());

    // The deadline starts only after waitForStarted, so the whole start can take up to twice
    // timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QFile file(userDataFolder() + QStringLiteral("/DevToolsActivePort"));
        // The file may not exist yet or may be only partly written; a failed open or parse just
        // means another look after the 50 ms wait below.
        if (file.open(QIODevice::ReadOnly)) {
            const auto endpoint = DevToolsActivePort::parse(file.readAll());
            if (endpoint) {
                m_port = endpoint->port;
                m_browserPath = endpoint->browserPath;
                return Result<void>::success();
            }
        }
        // Doubles as the 50 ms pause between looks; if the process has ended, no port file will
        // come, so the loop gives up at once with the browser's output.
        if (m_process.waitForFinished(50))
            return Result<void>::failure(QStringLiteral("chromium ended at start: ") +
                                         QString::fromLocal8Bit(output()));
    }
    return Result<void>::failure(QStringLiteral("chromium announced no debugging port: ") +
                                 QString::fromLocal8Bit(output()));
}

void ChromiumProcess::stop()
{
    ProcessTree::stop(m_process);
    // Drains what the process wrote up to its end into m_output, so output() still has it after
    // the process is gone.
    output();
}
