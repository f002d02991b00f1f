/*
 * Exercises AgentLaunchService, which writes the agent's launchd property list or systemd unit and
 * registers it by running a service-manager tool, plus the file builders and the status reader it
 * relies on. The fixture points everything at a temporary home and a script that appends each
 * run's arguments to calls.log and answers by the case lines given to writeTool. Tests can
 * therefore compare written files and the exact run sequence. Output lines are collected under a
 * mutex because a background install reports from another thread; output() drains them, so each
 * check sees only lines reported since the last drain.
 */
#include "TarnwallApp/Services/AgentLaunchService.h"
#include "Shared/AgentInstanceLock.h"
#include "TarnwallApp/Services/AgentStatus.h"
#include "TarnwallApp/Services/LaunchdAgent.h"
#include "TarnwallApp/Services/SystemdUserService.h"
#include "TarnwallApp/Services/XdgAutostartEntry.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

#include <csignal>

#include <sys/stat.h>

namespace {
// The launchd target for user 501, the fixture's userId. The enable and kickstart runs address it.
const QString kTarget = QStringLiteral("gui/501/io.tarnwall.Tarnwall.agent");

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fails on an open error or a short write. An empty permission set means the file keeps whatever
// permissions it was created with.
bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

// Gives 0 when stat fails, so callers assert a non-zero inode before relying on it.
ino_t inodeOf(const QString& path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A home, an application folder with the agent beside it, and a stand-in for the service
// manager's tool that records each run's arguments as one line.
class AgentLaunchServiceTest : public ::testing::Test
{
protected:
    // The agent file only has to exist and be executable by its owner. writeTool({}) makes every
    // tool run succeed until a test rewrites it.
    AgentLaunchServiceTest()
    {
        environment.homeFolder = dir.filePath(QStringLiteral("home"));
        environment.configHome = dir.filePath(QStringLiteral("home/.config"));
        environment.stateFolder = dir.filePath(QStringLiteral("home/.local/state/tarnwall"));
        environment.userId = 501;
        environment.agentExecutable = dir.filePath(QStringLiteral("app/TarnwallAgent"));
        writeFile(environment.agentExecutable, "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        writeTool({});
    }

    // `cases` are lines of a shell `case "$*" in` block, e.g. `bootout*) exit 3 ;;`.
    void writeTool(const QStringList& cases)
    {
        // The script logs "$*" as one line before the case block, so a run is recorded even when
        // its case exits early. Arguments matching no case fall through to exit 0. For example,
        // with the line bootout*) exit 3 ;; the log still gets "bootout gui/501 <plist>" and the
        // tool then exits 3.
        const QByteArray script = "#!/bin/sh\n"
                                  "printf '%s\\n' \"$*\" >> '" +
                                  QFile::encodeName(callsLog) +
                                  "'\n"
                                  "case \"$*\" in\n" +
                                  cases.join(u'\n').toUtf8() +
                                  "\n"
                                  "esac\n"
                                  "exit 0\n";
        ASSERT_TRUE(writeFile(toolPath, script,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    // Flavour is a definition function such as LaunchdAgent::definition. The environment is copied
    // into options at each call, so changing the fixture's environment between calls affects later
    // services.
    AgentLaunchService service(AgentLaunchService::Flavour flavour)
    {
        AgentLaunchService::Options options;
        options.environment = environment;
        options.flavour = std::move(flavour);
        options.toolPath = toolPath;
        options.output = [this](const QString& line) {
            const std::lock_guard lock(linesMutex);
            lines.append(line);
        };
        return AgentLaunchService(std::move(options));
    }

    // Swaps the collected lines for an empty list, so a second call returns only lines added after
    // the first.
    QStringList output()
    {
        const std::lock_guard lock(linesMutex);
        return std::exchange(lines, {});
    }

    QStringList calls() const
    {
        // Empty when the tool never ran, because readAll gives nothing for a missing log.
        return QString::fromUtf8(readAll(callsLog)).split(u'\n', Qt::SkipEmptyParts);
    }

    QString plistPath() const { return LaunchdAgent::propertyListPath(environment); }
    QString installed() const
    {
        return QStringLiteral("[Tarnwall][agent] launch agent installed at ") + plistPath();
    }
    QStringList launchctlRuns() const
    {
        // One install's launchctl runs in order: enable the target, boot out any loaded copy,
        // bootstrap from the plist, then kickstart -k to restart it.
        return {QStringLiteral("enable ") + kTarget, QStringLiteral("bootout gui/501 ") + plistPath(),
                QStringLiteral("bootstrap gui/501 ") + plistPath(),
                QStringLiteral("kickstart -k ") + kTarget};
    }

    // Must stay declared before toolPath and callsLog: members initialize in declaration order and
    // both call dir.filePath.
    QTemporaryDir dir;
    QString toolPath = dir.filePath(QStringLiteral("tool"));
    QString callsLog = dir.filePath(QStringLiteral("calls.log"));
    AgentLaunchEnvironment environment;
    std::mutex linesMutex;
    QStringList lines;
};
} // namespace

TEST_F(AgentLaunchServiceTest, FirstInstallWritesPropertyListRegistersAndReportsInstalled)
{
    service(&LaunchdAgent::definition).installOrRefresh();

    // The written plist equals the builder's output byte for byte.
    EXPECT_EQ(readAll(plistPath()), LaunchdAgent::propertyList(environment).value());
    EXPECT_EQ(calls(), launchctlRuns());
    EXPECT_EQ(output(), QStringList{installed()});
}

TEST_F(AgentLaunchServiceTest, UnchangedFileIsNotRewrittenButEveryRunHappens)
{
    const AgentLaunchService launchd = service(&LaunchdAgent::definition);
    launchd.installOrRefresh();
    ASSERT_EQ(output(), QStringList{installed()});
    // Taken after the first install, so the second run can be checked for keeping the very same
    // file.
    const ino_t inode = inodeOf(plistPath());
    ASSERT_NE(inode, ino_t(0));

    launchd.installOrRefresh();

    // An atomic rewrite would have replaced the file with a new one.
    EXPECT_EQ(inodeOf(plistPath()), inode);
    EXPECT_EQ(output(), QStringList());
    // Registration runs on every call even when the file is unchanged, while nothing new is
    // reported.
    EXPECT_EQ(calls(), launchctlRuns() + launchctlRuns());
}

TEST_F(AgentLaunchServiceTest, DifferentFileIsRewrittenAndReported)
{
    const QByteArray current = LaunchdAgent::propertyList(environment).value();
    AgentLaunchEnvironment moved = environment;
    moved.agentExecutable = QStringLiteral("/old/place/TarnwallAgent");
    QByteArray oneByteChanged = current;
    // indexOf finds the '<' of the first "<true/>", and the byte after it becomes 'T', giving
    // "<True/>": a one-byte difference that must still trigger a rewrite.
    oneByteChanged[oneByteChanged.indexOf("<true/>") + 1] = 'T';
    const struct
    {
        const char* name;
        QByteArray existing;
    } cases[] = {
        {"one byte changed", oneByteChanged},
        {"application moved", LaunchdAgent::propertyList(moved).value()},
        {"empty file", QByteArray()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(plistPath(), c.existing)) << c.name;
        // The log is cleared on each pass, so calls() sees only this pass's runs.
        QFile::remove(callsLog);

        service(&LaunchdAgent::definition).installOrRefresh();

        EXPECT_EQ(readAll(plistPath()), current) << c.name;
        EXPECT_EQ(output(), QStringList{installed()}) << c.name;
        EXPECT_EQ(calls(), launchctlRuns()) << c.name;
    }
}

TEST_F(AgentLaunchServiceTest, MissingAgentReportsOnlyHelperNotFound)
{
    ASSERT_TRUE(QFile::remove(environment.agentExecutable));

    service(&LaunchdAgent::definition).installOrRefresh();
    // Both flavours check the agent first: each reports the same helper-not-found line, writes no
    // file and never runs the tool.
    service(&SystemdUserService::definition).installOrRefresh();

    const QString line =
        QStringLiteral("[Tarnwall][agent] helper not found at ") + environment.agentExecutable;
    EXPECT_EQ(output(), (QStringList{line, line}));
    EXPECT_FALSE(QFileInfo::exists(callsLog));
    EXPECT_FALSE(QFileInfo::exists(plistPath()));
    EXPECT_FALSE(QFileInfo::exists(SystemdUserService::unitPath(environment)));
}

TEST_F(AgentLaunchServiceTest, FailingBootoutIsSilentFailingBootstrapIsReportedAndKickstartStillRuns)
{
    // Bootout exits 3 and bootstrap exits 5. Only bootstrap's failure is reported, and kickstart
    // still runs after it.
    writeTool({QStringLiteral("bootout*) exit 3 ;;"), QStringLiteral("bootstrap*) exit 5 ;;")});

    service(&LaunchdAgent::definition).installOrRefresh();

    EXPECT_EQ(calls(), launchctlRuns());
    EXPECT_EQ(output(), (QStringList{QStringLiteral("[Tarnwall][agent] launchctl bootstrap gui/501 ") +
                                         plistPath() + QStringLiteral(" exited with 5"),
                                     installed()}));
}

TEST_F(AgentLaunchServiceTest, ToolThatCannotStartIsReportedForEveryRun)
{
    // Pointing at a path with no file makes each run fail to start. Each of the four launchctl
    // steps is reported with the system error text, and installed is still reported last.
    toolPath = dir.filePath(QStringLiteral("no-such-tool"));

    service(&LaunchdAgent::definition).installOrRefresh();

    // Reported even for bootout, whose failure is otherwise expected.
    const QString tail = QStringLiteral(" failed: No such file or directory");
    EXPECT_EQ(
        output(),
        (QStringList{QStringLiteral("[Tarnwall][agent] launchctl enable ") + kTarget + tail,
                     QStringLiteral("[Tarnwall][agent] launchctl bootout gui/501 ") + plistPath() + tail,
                     QStringLiteral("[Tarnwall][agent] launchctl bootstrap gui/501 ") + plistPath() + tail,
                     QStringLiteral("[Tarnwall][agent] launchctl kickstart -k ") + kTarget + tail,
                     installed()}));
}

TEST_F(AgentLaunchServiceTest, SlowToolIsTerminatedAndReportedTimedOutWithoutBlockingTheCaller)
{
    // The enable case traps TERM and writes this file, so its presence shows a termination request
    // was sent, not only that waiting stopped.
    const QString terminated = dir.filePath(QStringLiteral("terminated"));
    // The sleeper's streams are closed so that no orphan keeps the test's output open.
    writeTool({QStringLiteral("enable*) trap \"echo TERM > '%1'; kill \\$sleeper; exit 143\" TERM\n"
                              "  sleep 30 </dev/null >/dev/null 2>&1 & sleeper=$!\n"
                              "  wait $sleeper ;;")
                   .arg(terminated)});

    QElapsedTimer clock;
    clock.start();
    // installOrRefreshInBackground returns a QFuture at once. The bounds below require the return
    // within 500 ms and the finish between 2.9 s and 4.5 s, which fits one run that is stopped
    // after about 3 s.
    QFuture<void> done = service(&LaunchdAgent::definition).installOrRefreshInBackground();
    const qint64 returnedAfter = clock.elapsed();
    done.waitForFinished();
    const qint64 finishedAfter = clock.elapsed();

    EXPECT_LT(returnedAfter, 500);
    EXPECT_GE(finishedAfter, 2900);
    EXPECT_LT(finishedAfter, 4500);
    EXPECT_EQ(output(), (QStringList{QStringLiteral("[Tarnwall][agent] launchctl enable ") + kTarget +
                                         QStringLiteral(" timed out"),
                                     installed()}));
    // After the timed-out enable, the bootout, bootstrap and kickstart runs still happen.
    EXPECT_EQ(calls(), launchctlRuns());
    // The termination request reached the tool.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(terminated), 2000);
    EXPECT_TRUE(QFileInfo::exists(terminated));
}

TEST_F(AgentLaunchServiceTest, FolderThatCannotBeCreatedStopsBeforeRegistration)
{
    // A file where the Library folder should be.
    ASSERT_TRUE(writeFile(environment.homeFolder + QStringLiteral("/Library"), "not a folder"));

    // The file at Library makes the LaunchAgents folder impossible to create. That error is
    // reported once and the tool is never run.
    service(&LaunchdAgent::definition).installOrRefresh();

    EXPECT_EQ(output(), QStringList{QStringLiteral("[Tarnwall][agent] failed to install launch agent: "
                                                   "cannot create folder ") +
                                    environment.homeFolder + QStringLiteral("/Library/LaunchAgents")});
    EXPECT_FALSE(QFileInfo::exists(callsLog));
}

TEST_F(AgentLaunchServiceTest, PathThatServiceFilesCannotCarryStopsBeforeWriting)
{
    // Launchd rejects a line break in the agent path, and systemd also rejects a quote or a
    // backslash. Each case must give exactly one failure line, free of the raw line break, and
    // write no file.
    const struct
    {
        const char* name;
        AgentLaunchService::Flavour flavour;
        const char* agentName;
    } cases[] = {
        {"launchd, line break", &LaunchdAgent::definition, "Tarnwall\nAgent"},
        {"systemd, line break", &SystemdUserService::definition, "Tarnwall\nAgent"},
        {"systemd, quote", &SystemdUserService::definition, "Tarnwall\"Agent"},
        {"systemd, backslash", &SystemdUserService::definition, "Tarnwall\\Agent"},
    };
    for (const auto& c : cases) {
        // The environment changes per case, and service() copies it at each call, so each case's
        // service sees its own path.
        environment.agentExecutable = dir.filePath(QStringLiteral("app/") + QString::fromLatin1(c.agentName));
        ASSERT_TRUE(writeFile(environment.agentExecutable, "#!/bin/sh\n")) << c.name;

        service(c.flavour).installOrRefresh();

        const QStringList lines = output();
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(
            lines.first().startsWith(QStringLiteral("[Tarnwall][agent] failed to install launch agent: ")))
            << c.name << ": " << lines.first().toStdString();
        EXPECT_FALSE(lines.first().contains(u'\n')) << c.name;
        EXPECT_FALSE(QFileInfo::exists(plistPath())) << c.name;
        EXPECT_FALSE(QFileInfo::exists(SystemdUserService::unitPath(environment))) << c.name;
    }
    // Checked once after all cases: no case ever ran the tool.
    EXPECT_FALSE(QFileInfo::exists(callsLog));
}

TEST_F(AgentLaunchServiceTest, SystemdUserServiceIsWrittenEnabledAndRestarted)
{
    // Only restart fails, with 4. It is reported, and the installed line still follows.
    writeTool({QStringLiteral("*restart*) exit 4 ;;")});
    const QString unit = SystemdUserService::unitPath(environment);

    service(&SystemdUserService::definition).installOrRefresh();

    EXPECT_EQ(unit,
              environment.configHome + QStringLiteral("/systemd/user/io.tarnwall.Tarnwall.agent.service"));
    EXPECT_EQ(readAll(unit), SystemdUserService::unitFile(environment).value());
    // The agent's logs go there, so it must exist before the service starts.
    EXPECT_TRUE(QFileInfo(environment.stateFolder).isDir());
    // The Version probe comes first. When it fails, the service takes the no-manager path seen in
    // the next test. Otherwise it runs daemon-reload, enable and restart in that order.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("--user show --property=Version"),
                                    QStringLiteral("--user daemon-reload"),
                                    QStringLiteral("--user enable io.tarnwall.Tarnwall.agent.service"),
                                    QStringLiteral("--user restart io.tarnwall.Tarnwall.agent.service")}));
    EXPECT_EQ(output(), (QStringList{QStringLiteral("[Tarnwall][agent] systemctl --user restart "
                                                    "io.tarnwall.Tarnwall.agent.service exited with 4"),
                                     QStringLiteral("[Tarnwall][agent] launch agent installed at ") + unit}));
}

TEST_F(AgentLaunchServiceTest, WithoutASystemdUserManagerTheAgentRunsOnItsOwnAndStartsAtLogin)
{
    // What systemctl does in a container or a session started without a user manager.
    writeTool({QStringLiteral("*) echo 'Failed to connect to bus: No medium found' >&2; exit 1 ;;")});
    // The real agent program on a simulated desktop, finding its lock where the service looks.
    environment.agentExecutable = QStringLiteral(TARNWALL_SIMULATED_AGENT_PATH);
    // The XDG variables are saved here and restored at the end. Setting them to folders inside dir
    // makes the lock path and the agent's runtime and state files land in the temporary tree.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home/.local/state"))));
    // Computed after the variables change, so the lock path follows them.
    environment.agentLockPath = AgentInstanceLock::defaultFilePath();
    const QString entry = XdgAutostartEntry::path(environment);

    // With every systemctl run failing, the service starts the agent itself and writes an
    // autostart entry instead of a unit.
    service(&SystemdUserService::definition).installOrRefresh();
    const QStringList first = output();
    ASSERT_EQ(first.size(), 2) << first.join(u'\n').toStdString();
    const QString startedPrefix = QStringLiteral(
        "[Tarnwall][agent] no systemd user manager answered; started the agent on its own (process ");
    ASSERT_TRUE(first[0].startsWith(startedPrefix)) << first[0].toStdString();
    // Takes the text after the prefix and drops the closing ')': "...(process 4242)" yields 4242.
    const qint64 processId = first[0].mid(startedPrefix.size()).chopped(1).toLongLong();
    EXPECT_EQ(first[1], QStringLiteral("[Tarnwall][agent] autostart entry written at ") + entry);
    EXPECT_EQ(entry,
              environment.configHome + QStringLiteral("/autostart/io.tarnwall.Tarnwall.agent.desktop"));
    EXPECT_EQ(readAll(entry), XdgAutostartEntry::contents(environment).value());

    // Detached: it runs after the service returned, and holds the one-agent lock.
    EXPECT_TRUE(waitUntil(
        [&] { return AgentInstanceLock::runningAgent(environment.agentLockPath) == processId; }, 10000));
    // Neither a unit nor a registration for a manager that is not there.
    EXPECT_FALSE(QFileInfo::exists(SystemdUserService::unitPath(environment)));
    // Only the Version probe ran; its failure ended the systemd path before any unit work.
    EXPECT_EQ(calls(), QStringList{QStringLiteral("--user show --property=Version")});
    const AgentStatus status = AgentStatus::read(environment.agentLockPath);
    EXPECT_EQ(status.state, AgentStatus::State::OnItsOwn);

    // The next showing of the window finds it running and starts no second one.
    service(&SystemdUserService::definition).installOrRefresh();
    // The second install reports only the already-running line with the same process id, so no
    // second agent is started.
    EXPECT_EQ(output(),
              QStringList{QStringLiteral("[Tarnwall][agent] no systemd user manager answered; the agent "
                                         "already runs on its own (process %1)")
                              .arg(processId)});

    ::kill(pid_t(processId), SIGKILL);
    // Waits until the killed agent no longer holds the lock, before the environment is restored.
    EXPECT_TRUE(
        waitUntil([&] { return !AgentInstanceLock::runningAgent(environment.agentLockPath); }, 10000));
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    qputenv("XDG_STATE_HOME", stateBefore);
}

TEST(AgentStatusTest, TellsWhoKeepsTheAgentRunning)
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QStringLiteral("agent.lock"));
    // Folder laid out like /proc and handed to the reader in its place, so the test can write this
    // process's cgroup file.
    const QString procRoot = dir.filePath(QStringLiteral("proc"));
    const QString ownGroups =
        procRoot + u'/' + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("/cgroup");

    EXPECT_EQ(AgentStatus::read(lockPath, procRoot).state, AgentStatus::State::NotRunning);
    // A lock left by a process that is gone.
    ASSERT_TRUE(writeFile(lockPath, "2147483646\nTarnwallAgent\nhost\n"));
    EXPECT_EQ(AgentStatus::read(lockPath, procRoot).state, AgentStatus::State::NotRunning);
    QFile::remove(lockPath);

    // This process stands in for the agent that holds the lock.
    AgentInstanceLock lock(lockPath);
    // This process holds the lock, so the reader finds its own pid and reads its cgroup file under
    // procRoot.
    ASSERT_EQ(lock.claim(), AgentInstanceLock::Outcome::Claimed);
    // Only a cgroup path ending in the agent's .service reads as UnderSystemd. A session scope, or
    // the name followed by ".d", reads as OnItsOwn.
    const struct
    {
        const char* groups;
        AgentStatus::State state;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/io.tarnwall.Tarnwall.agent.service\n",
         AgentStatus::State::UnderSystemd},
        {"0::/user.slice/user-1000.slice/session-3.scope\n", AgentStatus::State::OnItsOwn},
        {"0::/user.slice/io.tarnwall.Tarnwall.agent.service.d\n", AgentStatus::State::OnItsOwn},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(ownGroups, c.groups));
        const AgentStatus status = AgentStatus::read(lockPath, procRoot);
        EXPECT_EQ(status.state, c.state) << c.groups;
        EXPECT_EQ(status.processId, QCoreApplication::applicationPid()) << c.groups;
    }
}

TEST(XdgAutostartEntryFile, QuotesTheAgentsPathForTheExecKey)
{
    AgentLaunchEnvironment environment;
    environment.configHome = QStringLiteral("/home/ana/.config");
    // Path with quotes, $, % and a backslash. In the expected Exec line, each quote and $ gets two
    // backslashes before it, the backslash becomes four, and % becomes %%.
    environment.agentExecutable = QStringLiteral(R"(/opt/A "B" $HOME 100%/x\TarnwallAgent)");
    EXPECT_EQ(QString::fromUtf8(XdgAutostartEntry::contents(environment).value()),
              QStringLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tarnwall background agent\n"
                             R"(Exec="/opt/A \\"B\\" \\$HOME 100%%/x\\\\TarnwallAgent")"
                             "\n"
                             "NoDisplay=true\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n"));
    environment.agentExecutable = QStringLiteral("/opt/a\nb/TarnwallAgent");
    // A line break in the path makes contents() fail instead of producing an entry.
    EXPECT_FALSE(XdgAutostartEntry::contents(environment).ok());
}

TEST(LaunchdAgentFile, PropertyListHasTheSevenEntries)
{
    AgentLaunchEnvironment environment;
    environment.homeFolder = QStringLiteral("/Users/ana");
    environment.userId = 501;
    // The '&', '<' and '>' in the path come out as &amp;, &lt; and &gt;. The seven keys appear in
    // sorted order, and both log files sit under the home's Library/Logs.
    environment.agentExecutable =
        QStringLiteral("/Applications/A & B <1>.app/Contents/Library/Helpers/TarnwallAgent");

    EXPECT_EQ(LaunchdAgent::propertyListPath(environment),
              QStringLiteral("/Users/ana/Library/LaunchAgents/io.tarnwall.Tarnwall.agent.plist"));
    EXPECT_EQ(QString::fromUtf8(LaunchdAgent::propertyList(environment).value()),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n"
                             "<dict>\n"
                             "\t<key>KeepAlive</key>\n"
                             "\t<true/>\n"
                             "\t<key>Label</key>\n"
                             "\t<string>io.tarnwall.Tarnwall.agent</string>\n"
                             "\t<key>ProcessType</key>\n"
                             "\t<string>Background</string>\n"
                             "\t<key>ProgramArguments</key>\n"
                             "\t<array>\n"
                             "\t\t<string>/Applications/A &amp; B "
                             "&lt;1&gt;.app/Contents/Library/Helpers/TarnwallAgent</string>\n"
                             "\t</array>\n"
                             "\t<key>RunAtLoad</key>\n"
                             "\t<true/>\n"
                             "\t<key>StandardErrorPath</key>\n"
                             "\t<string>/Users/ana/Library/Logs/TarnwallAgent.err.log</string>\n"
                             "\t<key>StandardOutPath</key>\n"
                             "\t<string>/Users/ana/Library/Logs/TarnwallAgent.out.log</string>\n"
                             "</dict>\n"
                             "</plist>\n"));
}

TEST(SystemdUserServiceFile, UnitEscapesWhatSystemdWouldExpand)
{
    AgentLaunchEnvironment environment;
    environment.configHome = QStringLiteral("/home/ana/.config");
    environment.stateFolder = QStringLiteral("/home/ana/state 100%/tarnwall");
    // In ExecStart only % is escaped, as %%. The space stays inside the quotes and $HOME is kept
    // as written. The state folder, though it contains a %, does not appear in the unit.
    environment.agentExecutable = QStringLiteral("/opt/My Apps 100%/$HOME/bin/TarnwallAgent");

    EXPECT_EQ(QString::fromUtf8(SystemdUserService::unitFile(environment).value()),
              QStringLiteral("[Unit]\n"
                             "Description=Tarnwall background agent\n"
                             "StartLimitIntervalSec=0\n"
                             "\n"
                             "[Service]\n"
                             "ExecStart=\"/opt/My Apps 100%%/$HOME/bin/TarnwallAgent\"\n"
                             "Restart=always\n"
                             "RestartPreventExitStatus=0\n"
                             "RestartSec=2\n"
                             "StandardOutput=journal\n"
                             "StandardError=journal\n"
                             "\n"
                             "[Install]\n"
                             "WantedBy=default.target\n"));
}
