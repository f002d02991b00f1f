/*
 * Runs the agent as a child process with an environment built for one test and collects its merged
 * output. start blocks until the agent prints its start line, output appends whatever the process
 * has written since the last read, and stop or the destructor ends it.
 */
#include "AgentProcess.h"

#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

AgentProcess::~AgentProcess()
{
    stop();
}

QByteArray AgentProcess::output()
{
    // Reading drains the process's buffer, so the text is kept in m_output and each call returns
    // everything since the start.
    m_output += m_process.readAll();
    return m_output;
}

Result<void> AgentProcess::start(const QString& executable, const QString& configHome,
                                 const QString& stateHome, bool writesDebugLines,
                                 const QString& runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    environment.insert(QStringLiteral("TARNWALL_WATCH_DESCENDANTS_OF"),
                       QString::number(QCoreApplication::applicationPid()));
    // Extra variables go in after the watch target, so they can replace it, but before the runtime
    // folder, message pattern and display removal, which win over them.
    for (auto it = m_extraEnvironment.cbegin(); it != m_extraEnvironment.cend(); ++it)
        environment.insert(it.key(), it.value());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       runtimeFolder.isEmpty() ? stateHome + QStringLiteral("/runtime") : runtimeFolder);
    if (writesDebugLines) {
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("io.tarnwall.Tarnwall.*.debug=true"));
    }
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                       QStringLiteral("%{time process} %{category}: %{message}"));
    // No desktop: the engine looks at every running browser rather than at a frontmost one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(executable, {});
    if (!m_process.waitForStarted(10000))
        return Result<void>::failure(QStringLiteral("the agent did not start: ") + m_process.errorString());
    // The check polls the accumulated output, so the start line still counts if it arrived
    // together with earlier lines.
    if (!waitUntil([&] { return output().contains("TarnwallAgent started"); }, 10000))
        return Result<void>::failure(QStringLiteral("the agent did not report its start: ") +
                                     QString::fromLocal8Bit(output()));
    return Result<void>::success();
}

void AgentProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The agent gets 5 s to end after terminate before it is killed, and another 5 s after the
    // kill.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Reads once more after the exit so the last lines stay available through output().
    output();
}
