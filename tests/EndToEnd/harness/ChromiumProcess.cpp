#include "ChromiumProcess.h"

#include "Platform/linux/DevToolsActivePort.h"
#include "Platform/linux/ProcFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <sys/types.h>

namespace {
// Every process below `root`, read from /proc before the tree comes apart.
QList<qint64> descendants(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        if (const auto parent = ProcFiles::parentProcess(QStringLiteral("/proc"), pid))
            parents.insert(pid, *parent);
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 ancestor = it.value();
        for (int depth = 0; depth < 16 && ancestor > 1; ++depth) {
            if (ancestor == root) {
                found.append(it.key());
                break;
            }
            ancestor = parents.value(ancestor, 0);
        }
    }
    return found;
}
} // namespace

ChromiumProcess::ChromiumProcess()
{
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

    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QFile file(userDataFolder() + QStringLiteral("/DevToolsActivePort"));
        if (file.open(QIODevice::ReadOnly)) {
            const auto endpoint = DevToolsActivePort::parse(file.readAll());
            if (endpoint) {
                m_port = endpoint->port;
                m_browserPath = endpoint->browserPath;
                return Result<void>::success();
            }
        }
        if (m_process.waitForFinished(50))
            return Result<void>::failure(QStringLiteral("chromium ended at start: ") +
                                         QString::fromLocal8Bit(output()));
    }
    return Result<void>::failure(QStringLiteral("chromium announced no debugging port: ") +
                                 QString::fromLocal8Bit(output()));
}

void ChromiumProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The browser's helpers outlive it for a moment and still write into the profile.
    const QList<qint64> helpers = descendants(m_process.processId());
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    output();
    const QDeadlineTimer deadline(5000);
    for (qint64 helper : helpers) {
        while (::kill(static_cast<pid_t>(helper), 0) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        if (deadline.hasExpired())
            ::kill(static_cast<pid_t>(helper), SIGKILL);
    }
}
