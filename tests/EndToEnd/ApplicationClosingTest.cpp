/*
 * Runs the real agent binary against a throwaway program installed in a temporary home, with a
 * configuration that blocks that program. The tests check that the agent ends the program within
 * kClosedWithinMs and records each closing in the activity log. SetUp installs the program and
 * saves the configuration before it starts the agent. start launches each test process with the
 * program's bin folder first in PATH and keeps it in m_started. TearDown kills those processes
 * before it stops the agent. recordedClosings counts log entries for the program's desktop file
 * id, and returns -1 when the log cannot be read.
 */
#include "Shared/ActivityLogStore.h"
#include "Shared/ConfigurationStore.h"
#include "tests/EndToEnd/harness/AgentProcess.h"
#include "tests/EndToEnd/harness/ThrowawayApplication.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Time limit, in ms, for a blocked program to end and for its closing to appear in the log.
constexpr int kClosedWithinMs = 2000;

// The real agent blocking a throwaway program installed in a throwaway home. Every process
// the test starts is its own child, and it ends whatever is left by process id.
class ApplicationClosingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The agent's notices would go to whatever session bus the machine has: none here,
        // which the agent must shrug off.
        m_oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwall-test-bus");

        Result<ThrowawayApplication> installed = ThrowawayApplication::install(m_home.path() + QStringLiteral("/app"));
        ASSERT_TRUE(installed) << installed.error().toStdString();
        m_application = std::make_unique<ThrowawayApplication>(std::move(installed).value());

        // No pause, so the block is active from the agent's first load.
        saveConfiguration(std::nullopt);
        const Result<void> agent =
            m_agent.start(QStringLiteral(TARNWALL_AGENT_PATH), m_home.configHome(), m_home.stateHome(), false);
        ASSERT_TRUE(agent) << agent.error().toStdString();
    }

    void TearDown() override
    {
        // Each process still running is killed and given up to 2 s to end before the agent itself
        // is stopped.
        for (const auto& process : m_started) {
            process->kill();
            process->waitForFinished(2000);
        }
        m_agent.stop();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldBus);
    }

    void saveConfiguration(std::optional<QDateTime> pausedUntil)
    {
        BlockConfigurationSnapshot snapshot;
        snapshot.applications = {m_application->blocked()};
        snapshot.activation.isEnabled = true;
        snapshot.activation.pausedUntil = pausedUntil;
        // updatedAt is set to the current time on every save, including the save that ends the
        // pause.
        snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
        const Result<void> saved = ConfigurationStore(m_home.configurationFile()).saveSnapshot(snapshot);
        ASSERT_TRUE(saved) << saved.error().toStdString();
    }

    QProcess* start(const QString& program, const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Putting the bin folder first lets the "by name from a shell" way, through /usr/bin/env,
        // find the throwaway program.
        environment.insert(QStringLiteral("PATH"),
                           m_application->binFolder() + u':' + environment.value(QStringLiteral("PATH")));
        process->setProcessEnvironment(environment);
        // Merged channels let readAll return stdout and stderr together. The wrapper's "status="
        // line is read that way.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000)) << program.toStdString();
        m_started.push_back(std::move(process));
        // The returned pointer is owned by m_started and stays valid until TearDown.
        return m_started.back().get();
    }

    qsizetype recordedClosings()
    {
        const Result<QList<BlockActivity>> entries = ActivityLogStore(200, m_home.activityLogFile()).entries();
        if (!entries)
            return -1;
        // Only entries that name an application with the throwaway program's desktop file id are
        // counted, so entries for anything else are ignored.
        return std::count_if(entries->cbegin(), entries->cend(), [](const BlockActivity& entry) {
            return entry.application &&
                   entry.application->desktopFileID == QLatin1String(ThrowawayApplication::kDesktopFileID);
        });
    }

    TemporaryHome m_home;
    std::unique_ptr<ThrowawayApplication> m_application;
    AgentProcess m_agent;
    std::vector<std::unique_ptr<QProcess>> m_started;
    QByteArray m_oldBus;
};

TEST_F(ApplicationClosingTest, ClosesTheProgramHoweverItIsStartedAndLeavesOthersAlone)
{
    const QStringList command = m_application->entryCommand();
    const struct
    {
        const char* label;
        QString program;
        QStringList arguments;
    } ways[] = {
        {"the desktop entry's command", command.first(), command.mid(1)},
        {"by name from a shell", QStringLiteral("/usr/bin/env"),
         {QString::fromLatin1(ThrowawayApplication::kProgramName), QStringLiteral("600")}},
        {"through a wrapper script", m_application->wrapperScript(), {QStringLiteral("600")}},
    };
    // Each way must add exactly one record, so the expected total goes 1, 2, 3 across the three
    // ways.
    qsizetype expectedRecords = 0;
    for (const auto& way : ways) {
        QProcess* process = start(way.program, way.arguments);
        EXPECT_TRUE(process->waitForFinished(kClosedWithinMs)) << way.label << " still running";
        ++expectedRecords;
        EXPECT_TRUE(waitUntil([&] { return recordedClosings() == expectedRecords; }, kClosedWithinMs))
            << way.label << ": " << recordedClosings() << " closings recorded";
    }
    // The wrapper saw its program end by the polite request.
    EXPECT_TRUE(m_started.back()->readAll().contains("status=143"));

    // A program of the same name that is another file keeps running.
    QProcess* lookAlike = start(m_application->lookAlike(), {QStringLiteral("600")});
    // The look-alike must still be running after 2.5 s, and the count of closings must not have
    // grown.
    EXPECT_FALSE(lookAlike->waitForFinished(kClosedWithinMs + 500));
    EXPECT_EQ(lookAlike->state(), QProcess::Running);
    EXPECT_EQ(recordedClosings(), expectedRecords);
    EXPECT_FALSE(m_agent.output().contains("未能"));
}

TEST_F(ApplicationClosingTest, LeavesTheProgramRunningDuringAPause)
{
    // A pause of 600 s from now. The wait below is for the agent's log line showing that it has
    // read the pause.
    saveConfiguration(QDateTime::currentDateTimeUtc().addSecs(600));
    // The agent reloads once a second.
    ASSERT_TRUE(waitUntil([&] { return m_agent.output().contains("paused=true"); }, 5000))
        << m_agent.output().toStdString();

    QProcess* process = start(m_application->program(), {QStringLiteral("600")});
    // During the pause the program must still run after 2.5 s, and nothing may be recorded.
    EXPECT_FALSE(process->waitForFinished(kClosedWithinMs + 500));
    EXPECT_EQ(process->state(), QProcess::Running);
    EXPECT_EQ(recordedClosings(), 0);

    // The pause ends: the running program is closed within the next look.
    saveConfiguration(std::nullopt);
    // The extra second covers the agent's next reload after the pause ends, as well as the closing
    // itself.
    EXPECT_TRUE(process->waitForFinished(kClosedWithinMs + 1000));
    EXPECT_TRUE(waitUntil([&] { return recordedClosings() == 1; }, kClosedWithinMs));
}

} // namespace
