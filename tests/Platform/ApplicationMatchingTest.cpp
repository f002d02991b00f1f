/*
 * Builds a fake /proc with FakeProc, reads it through ProcProcessTable and runs ApplicationMatcher
 * against three blocked applications, checking which processes are attributed to which one. The
 * first test sets genuine launches of an application next to look-alikes that must stay unmatched.
 * Genuine launches cover direct start, start by name, through a wrapper script, descendants of
 * those, and a Flatpak sandbox. The second test reuses one table and one matcher across several
 * reads. It checks that a process id switching to another program is noticed, that threads and the
 * table's own process are ignored, and that ended processes are dropped.
 */
#include "FakeProc.h"
#include "Platform/linux/ProcProcessTable.h"
#include "Shared/ApplicationMatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

BlockedApplication application(const char* id, QStringList executables, QStringList scripts, const char* flatpak = "")
{
    return BlockedApplication{QUuid::createUuid(), text(id), text(id), std::move(executables), std::move(scripts),
                              text(flatpak), QDateTime::currentDateTimeUtc()};
}

// The positions 0, 1 and 2 in this list are the values each Row expects, so reordering it changes
// every expectation.
const QList<BlockedApplication> kBlocked{
    application("game.desktop", {QStringLiteral("/opt/game/game-bin")}, {QStringLiteral("/usr/bin/game")}),
    application("steam.desktop", {QStringLiteral("/home/u/.steam/ubuntu12_32/steam")},
                {QStringLiteral("/usr/lib/steam/bin_steam.sh")}),
    application("com.example.Chat.desktop", {}, {}, "com.example.Chat"),
};

// What each process of the fixture is: the index of the blocked application, or -1.
struct Row
{
    const char* label;
    FakeProc::Process process;
    qsizetype expected;
};

TEST(ApplicationMatchingTest, CatchesTheApplicationHoweverStartedAndNothingElse)
{
    // Any uid other than the test's own; the table below is built for getuid(), so this process
    // must be left out.
    const uint otherUser = ::getuid() + 1;
    // Processes 103 and 105 match only through their parent chain back to 102, the wrapper script
    // running. Process 90 is the parent of 101 yet stays unmatched, so attribution passes from
    // parent to child and never upward. Processes 110 and 115 share a short name or file name with
    // a blocked program but not its path.
    const Row rows[] = {
        {"started from its entry", {.pid = 100, .arguments = {"/opt/game/game-bin"}, .executable = "/opt/game/game-bin"}, 0},
        {"started by name from a terminal",
         {.pid = 101, .arguments = {"game-bin", "--level", "3"}, .parent = 90, .executable = "/opt/game/game-bin"}, 0},
        {"its wrapper script running",
         {.pid = 102, .arguments = {"/bin/sh", "/usr/bin/game", "--x"}, .executable = "/usr/bin/dash"}, 0},
        {"started by the wrapper script",
         {.pid = 103, .arguments = {"/opt/game/helper"}, .parent = 102, .executable = "/opt/game/helper"}, 0},
        {"started by that, too",
         {.pid = 105, .arguments = {"/usr/bin/sleep", "5"}, .parent = 103, .executable = "/usr/bin/sleep"}, 0},
        {"the wrapper by a relative path with a shebang option",
         {.pid = 104, .arguments = {"sh", "-e", "game"}, .workingFolder = QStringLiteral("/usr/bin"), .executable = "/usr/bin/dash"},
         0},
        {"a Flatpak sandbox of the application",
         {.pid = 120, .arguments = {"/app/bin/chat"}, .executable = "/app/bin/chat",
          .flatpakApplication = "com.example.Chat"},
         2},
        {"another program's helper named like the application",
         {.pid = 110, .arguments = {"steam-runtime-helper"}, .shortName = "steam",
          .executable = "/opt/other/steam-runtime-helper"},
         -1},
        {"a shell with the name in its command",
         {.pid = 111, .arguments = {"bash", "-c", "steam --silent"}, .executable = "/usr/bin/bash"}, -1},
        {"a shell running the script's text inline",
         {.pid = 112, .arguments = {"bash", "-ec", "/usr/lib/steam/bin_steam.sh"}, .executable = "/usr/bin/bash"}, -1},
        {"a search for the name", {.pid = 113, .arguments = {"grep", "steam"}, .executable = "/usr/bin/grep"}, -1},
        {"an editor opening the wrapper script",
         {.pid = 114, .arguments = {"vim", "/usr/bin/game"}, .executable = "/usr/bin/vim"}, -1},
        {"a program of the same name in another place",
         {.pid = 115, .arguments = {"game-bin"}, .shortName = "game-bin", .executable = "/tmp/elsewhere/game-bin"},
         -1},
        {"python running code that mentions the script",
         {.pid = 116, .arguments = {"python3", "-c", "print('/usr/bin/game')"}, .executable = "/usr/bin/python3.11"},
         -1},
        {"another Flatpak application",
         {.pid = 121, .arguments = {"/app/bin/chat"}, .executable = "/app/bin/chat",
          .flatpakApplication = "com.example.Other"},
         -1},
        {"the application run by another user",
         {.pid = 130, .arguments = {"/opt/game/game-bin"}, .executable = "/opt/game/game-bin", .user = otherUser}, -1},
        {"a process without a program file (kernel thread)", {.pid = 131, .arguments = {}}, -1},
        {"the terminal the game was started from",
         {.pid = 90, .arguments = {"bash"}, .executable = "/usr/bin/bash"}, -1},
    };
    FakeProc proc;
    for (const Row& row : rows)
        proc.write(row.process);

    // The third argument is the process id the table treats as its own and leaves out; 0 matches
    // no process in the fixture.
    ProcProcessTable table(proc.root(), ::getuid(), 0);
    // Maps process id to an index in kBlocked; a pid absent from the hash reads as -1 in the
    // checks.
    const QHash<qint64, qsizetype> matched = ApplicationMatcher(kBlocked).match(table.processes());
    for (const Row& row : rows)
        EXPECT_EQ(matched.value(row.process.pid, -1), row.expected) << row.label;
}

TEST(ApplicationMatchingTest, SeesAProcessThatExecsIntoTheApplication)
{
    FakeProc proc;
    proc.write({.pid = 150, .arguments = {"/usr/bin/launcher"}, .executable = "/usr/bin/launcher"});
    ProcProcessTable table(proc.root(), ::getuid(), 0);
    // The same table and matcher are used for every read below, so each answer depends on the
    // table re-reading the fake /proc rather than keeping its first view.
    const ApplicationMatcher matcher(kBlocked);
    EXPECT_TRUE(matcher.match(table.processes()).isEmpty());

    // Same process id, another program: read again, not taken from what was known.
    proc.write({.pid = 150, .arguments = {"/opt/game/game-bin"}, .executable = "/opt/game/game-bin"});
    // Pid 150 now runs the game binary and must be attributed to application 0.
    EXPECT_EQ(matcher.match(table.processes()).value(150, -1), 0);

    // A process that has run for a while, nothing started since: its exec is seen within one
    // round of re-reading.
    proc.write({.pid = 160, .arguments = {"bash"}, .executable = "/usr/bin/bash"});
    const QList<RunningProcess> withShell = table.processes();
    EXPECT_TRUE(std::any_of(withShell.cbegin(), withShell.cend(),
                            [](const RunningProcess& process) { return process.processID == 160; }));
    // For kYoungLooks reads the shell stays unmatched, so the exec that follows happens to a
    // process the table has already seen that many times.
    for (int look = 0; look < ProcProcessTable::kYoungLooks; ++look)
        EXPECT_FALSE(matcher.match(table.processes()).contains(160));
    proc.write({.pid = 160, .arguments = {"/opt/game/game-bin"}, .executable = "/opt/game/game-bin"});
    bool seen = false;
    // The loop stops at the first read that attributes 160 to application 0; if none of
    // kRereadEvery reads does, seen stays false.
    for (int look = 0; look < ProcProcessTable::kRereadEvery && !seen; ++look)
        seen = matcher.match(table.processes()).value(160, -1) == 0;
    EXPECT_TRUE(seen);

    // A new thread of a running process takes an id too; it is not a process of its own.
    proc.write({.pid = 161, .arguments = {"/opt/game/game-bin"}, .executable = "/opt/game/game-bin",
                .threadGroup = 160});
    // Pid 161 belongs to thread group 160, so it is a thread and must not be reported, even though
    // it runs the blocked program.
    EXPECT_FALSE(matcher.match(table.processes()).contains(161));
    proc.remove(161);
    proc.remove(160);

    // The table forgets processes that ended, and never lists its own.
    proc.remove(150);
    proc.write({.pid = 151, .arguments = {"/opt/game/game-bin"}, .executable = "/opt/game/game-bin"});
    // A fresh table whose own pid is 151 lists nothing, because 151 is by now the only process in
    // the fake /proc.
    EXPECT_TRUE(ProcProcessTable(proc.root(), ::getuid(), 151).processes().isEmpty());
    const QList<RunningProcess> processes = table.processes();
    // The long-lived table must have dropped 150, 160 and 161 and list only 151.
    ASSERT_EQ(processes.size(), 1);
    EXPECT_EQ(processes.first().processID, 151);
}

} // namespace
