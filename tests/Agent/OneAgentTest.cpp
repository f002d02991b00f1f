/*
 * Starts agent programs as separate processes in one temporary home. Only the first may keep
 * running; each later one must print a single line naming the first's process ID and exit with
 * status 0. After the first is killed, a new agent must start. The whole check runs once with
 * XDG_RUNTIME_DIR set and once without it. Every process launched is kept in m_agents, so TearDown
 * kills and frees whatever still runs.
 */
#include "tests/support/WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Agents as real processes in one throwaway home. The first runs on the simulated desktop, so
// nothing here acts on a browser of this machine; the real program only ever runs second, and
// a second agent ends before it looks at the desktop.
class OneAgentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Agents run until stopped, so any still running is killed, with each wait bounded at 5000 ms.
    void TearDown() override
    {
        for (QProcess* agent : m_agents) {
            if (agent->state() != QProcess::NotRunning) {
                agent->kill();
                agent->waitForFinished(5000);
            }
            delete agent;
        }
    }

    // HOME and the XDG folders point into the temporary home, so every agent shares it and none
    // uses the real user's files. Leaving the runtime folder unset moves the single-agent lock to
    // the state folder.
    QProcess* launch(const QString& program, bool withRuntimeFolder = true)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral("state")));
        if (withRuntimeFolder)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        else
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // Removed for every launch, so neither program inherits a display from the environment
        // running the tests.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        auto* agent = new QProcess;
        m_agents.append(agent);
        agent->setProcessEnvironment(environment);
        agent->start(program, {});
        return agent;
    }

    // Output is added to across polls because each read returns only what has arrived since the
    // last. The caller's buffer keeps all of it for the failure message.
    static bool hasStarted(QProcess* agent, QByteArray& output)
    {
        return waitUntil(
            [&] {
                output += agent->readAllStandardOutput();
                return output.contains("TarnwallAgent started");
            },
            10000);
    }

    QTemporaryDir m_home;
    QList<QProcess*> m_agents;
};

TEST_F(OneAgentTest, ASecondAgentSaysWhichOneRunsAndEndsCleanly)
{
    for (const bool withRuntimeFolder : {true, false}) {
        SCOPED_TRACE(withRuntimeFolder ? "lock in the runtime folder" : "lock in the state folder");
        QProcess* first = launch(QStringLiteral(TARNWALL_SIMULATED_AGENT_PATH), withRuntimeFolder);
        QByteArray firstOutput;
        ASSERT_TRUE(hasStarted(first, firstOutput)) << firstOutput.constData();

        for (const char* program : {TARNWALL_AGENT_PATH, TARNWALL_SIMULATED_AGENT_PATH}) {
            QProcess* second = launch(QString::fromUtf8(program), withRuntimeFolder);
            ASSERT_TRUE(second->waitForFinished(10000)) << program;
            EXPECT_EQ(second->exitStatus(), QProcess::NormalExit) << program;
            // Status 0: a service manager that restarts failed agents leaves it ended.
            EXPECT_EQ(second->exitCode(), 0) << program;
            // The whole output must be this one line, carrying the first agent's process ID.
            const QByteArray expected = "[TarnwallAgent][diag] TarnwallAgent is already running (process " +
                                        QByteArray::number(first->processId()) + "); this one exits\n";
            EXPECT_EQ(second->readAllStandardOutput(), expected) << program;
        }

        EXPECT_EQ(first->state(), QProcess::Running);
        // Waits 1200 ms so that a first agent ended late by the second's attempt is still caught.
        QTest::qWait(1200);
        EXPECT_EQ(first->state(), QProcess::Running) << "the first agent ended after the second";

        // Once the first is gone, the next agent is the one.
        first->kill();
        first->waitForFinished(5000);
        QProcess* next = launch(QStringLiteral(TARNWALL_SIMULATED_AGENT_PATH), withRuntimeFolder);
        QByteArray nextOutput;
        EXPECT_TRUE(hasStarted(next, nextOutput)) << nextOutput.constData();
        next->kill();
        next->waitForFinished(5000);
    }
}

} // namespace
