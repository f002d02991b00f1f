/*
 * Tests a reader of a /proc-style folder that lists running browsers by their main processes. Each
 * test builds the folder by hand or through FakeProc, from NUL-separated cmdline files, stat files
 * naming parents and, with FakeProc, an executable link and a thread group. Besides plain listing,
 * the tests cover narrowing to one process tree and the static identifyBrowser table that maps
 * argument lists to browser identities. They also cover how listings between full scans catch new,
 * ended and exec'd processes, depending on the durations passed to the constructor.
 */
#include "Platform/linux/ProcWorkspace.h"
#include "Shared/BrowserCatalog.h"
#include "tests/Platform/FakeProc.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Creates <root>/<pid>/cmdline with each argument followed by a NUL byte, the kernel's layout for
// that file; an empty list leaves the file empty.
void writeProcess(const QString& root, qint64 pid, const QList<QByteArray>& arguments)
{
    const QString folder = root + u'/' + QString::number(pid);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/cmdline"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QByteArray& argument : arguments)
        file.write(argument + '\0');
}

// Besides three browsers, the folder holds a renderer helper (121), a shell (130), an empty
// cmdline (140) and a non-numeric self folder, none of which may be listed.
TEST(ProcWorkspaceTest, ListsMainBrowserProcessesInProcessOrder)
{
    QTemporaryDir proc;
    writeProcess(proc.path(), 900, {"/opt/brave.com/brave/brave", "--profile-directory=Default"});
    writeProcess(proc.path(), 120, {"/usr/lib/chromium/chromium", "--remote-debugging-port=0"});
    writeProcess(proc.path(), 121, {"/usr/lib/chromium/chromium", "--type=renderer"});
    writeProcess(proc.path(), 130, {"/usr/bin/bash"});
    writeProcess(proc.path(), 140, {});
    writeProcess(proc.path(), 1000, {"/opt/microsoft/msedge/msedge"});
    QDir().mkpath(proc.path() + QStringLiteral("/self"));

    ProcWorkspace workspace(proc.path());
    const QList<RunningApplication> applications = workspace.runningApplications();
    // Order is by numeric pid: 120, 900, 1000; ordering by folder name would have given 1000, 120,
    // 900.
    ASSERT_EQ(applications.size(), 3);
    // The whole record is compared for 120, while 121, running the same program as a renderer, is
    // left out.
    EXPECT_EQ(applications[0],
              (RunningApplication{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), 120}));
    EXPECT_EQ(applications[1].bundleIdentifier, QStringLiteral("com.brave.Browser"));
    EXPECT_EQ(applications[1].processIdentifier, 900);
    EXPECT_EQ(applications[2].bundleIdentifier, QStringLiteral("com.microsoft.edgemac"));
    EXPECT_FALSE(workspace.frontmostApplication());
}

TEST(ProcWorkspaceTest, LimitedToAProcessTreeSeesOnlyTheBrowsersStartedInIt)
{
    QTemporaryDir proc;
    // Writes a stat line whose fourth field is the parent pid, the same position as in the
    // kernel's stat file; the other fields are not used by these tests.
    const auto parent = [&](qint64 pid, qint64 parentPid) {
        QFile stat(proc.path() + u'/' + QString::number(pid) + QStringLiteral("/stat"));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
        stat.write(QByteArray::number(pid) + " (x) S " + QByteArray::number(parentPid) + " 0 0\n");
    };
    // 10 runs the tests; 20 is the user's own browser, 30 one a test started through a script.
    writeProcess(proc.path(), 10, {"/usr/bin/ctest"});
    writeProcess(proc.path(), 20, {"/usr/lib/chromium/chromium"});
    writeProcess(proc.path(), 25, {"/bin/sh", "/usr/bin/chromium"});
    writeProcess(proc.path(), 30, {"/usr/lib/chromium/chromium"});
    // The tree is 10 -> 25 -> 30, with 20 under 1 beside 10, so 30 is a grandchild of 10 and can
    // only be found by following parents more than one step.
    parent(10, 1);
    parent(20, 1);
    parent(25, 10);
    parent(30, 25);

    ProcWorkspace everything(proc.path());
    // Without a limit both Chromium processes, 20 and 30, are listed; the sh launcher 25 is not a
    // browser.
    EXPECT_EQ(everything.runningApplications().size(), 2);
    ProcWorkspace tree(proc.path());
    // Only 30 remains: its chain 30 -> 25 -> 10 reaches 10, while the chain of 20 goes straight to
    // 1.
    tree.limitToDescendantsOf(10);
    const QList<RunningApplication> inTree = tree.runningApplications();
    ASSERT_EQ(inTree.size(), 1);
    EXPECT_EQ(inTree.first().processIdentifier, 30);
}

// Every browser of the table is listed under its own identifier, from each of its packages'
// main processes; none of their helper processes is, or the watch would close a browser's
// page process as if it were a second browser.
TEST(ProcWorkspaceTest, IdentifiesEachBrowserOfTheTableByItsMainProcessOnly)
{
    // Each case pairs an argument list with the identifier it must yield. The single-string cases
    // show that helper flags are also found inside a joined command line, and that a path
    // containing a space still identifies its browser.
    const struct
    {
        std::vector<const char*> arguments;
        const char* bundleID; // nullptr: not a browser's main process
    } cases[] = {
        {{"/usr/bin/chromium"}, "org.chromium.Chromium"},
        {{"/opt/google/chrome/chrome"}, "com.google.Chrome"},
        {{"msedge"}, "com.microsoft.edgemac"},
        {{"/usr/bin/brave-browser"}, "com.brave.Browser"},
        {{"/usr/lib/x86_64-linux-gnu/opera/opera"}, "com.operasoftware.Opera"},
        {{"/usr/lib/firefox-esr/firefox-esr"}, "org.mozilla.firefox-esr"},
        // Chromium replaces its command line with one string of its arguments.
        {{"/usr/lib/chromium/chromium --no-first-run --user-data-dir=/tmp/p"}, "org.chromium.Chromium"},
        {{"/opt/Some Browser/chrome"}, "com.google.Chrome"},
        // Browsers no route reaches.
        {{"/usr/lib/firefox/firefox"}, "org.mozilla.firefox"},
        {{"/opt/firefox/firefox-bin"}, "org.mozilla.firefox"},
        {{"/snap/firefox/4336/usr/lib/firefox/firefox"}, "org.mozilla.firefox"},
        {{"/app/lib/firefox/firefox", "--name", "org.mozilla.firefox"}, "org.mozilla.firefox"},
        {{"/usr/lib/firefox-nightly/firefox-nightly"}, "org.mozilla.firefox"},
        {{"/usr/share/librewolf/librewolf"}, "io.gitlab.librewolf-community"},
        {{"/usr/lib/floorp/floorp"}, "one.ablaze.floorp"},
        {{"/usr/lib/waterfox/waterfox"}, "net.waterfox.waterfox"},
        {{"/opt/vivaldi/vivaldi-bin"}, "com.vivaldi.Vivaldi"},
        {{"/usr/bin/epiphany"}, "org.gnome.Epiphany"},
        {{"/usr/bin/epiphany-browser"}, "org.gnome.Epiphany"},
        {{"/usr/bin/falkon"}, "org.kde.falkon"},
        {{"/usr/bin/konqueror", "-session", "x"}, "org.kde.konqueror"},
        {{"/usr/bin/python3", "/usr/bin/qutebrowser"}, "org.qutebrowser.qutebrowser"},
        {{"python3", "-I", "-m", "qutebrowser"}, "org.qutebrowser.qutebrowser"},
        {{"/usr/bin/midori"}, "org.midori_browser.Midori"},
        {{"/usr/lib/palemoon/palemoon"}, "org.palemoon.palemoon"},
        {{"/usr/lib/seamonkey/seamonkey"}, "org.seamonkey-project.seamonkey"},
        {{"/home/u/tor-browser/Browser/firefox.real", "--class", "Tor Browser"}, "org.torproject.torbrowser"},
        // Helpers, page processes and programs that only resemble a browser.
        {{"chrome", "--type=gpu-process"}, nullptr},
        {{"/opt/vivaldi/vivaldi-bin", "--type=renderer"}, nullptr},
        {{"/usr/lib/chromium/chromium --type=zygote --no-zygote-sandbox"}, nullptr},
        {{"/usr/lib/firefox-esr/firefox-esr", "-contentproc", "-isForBrowser"}, nullptr},
        {{"/usr/lib/firefox/firefox", "-contentproc", "-isForBrowser", "{a1}", "5", "tab"}, nullptr},
        {{"/usr/lib/firefox/firefox", "-forkserver"}, nullptr},
        {{"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/WebKitWebProcess", "7", "42"}, nullptr},
        {{"/usr/lib/qt6/libexec/QtWebEngineProcess", "--type=renderer"}, nullptr},
        {{"/usr/lib/x86_64-linux-gnu/qt5/libexec/QtWebEngineProcess"}, nullptr},
        {{"/usr/lib/firefox/crashhelper"}, nullptr},
        {{"/usr/bin/python3", "/usr/bin/unattended-upgrade"}, nullptr},
        {{"/usr/bin/python3"}, nullptr},
        {{"/usr/sbin/tor", "-f", "torrc"}, nullptr},
        {{}, nullptr},
    };
    // Maps each identifier seen to its localized name; a repeated identifier overwrites its entry,
    // so the size counts distinct identifiers.
    QHash<QString, QString> identities;
    for (const auto& c : cases) {
        QStringList arguments;
        for (const char* argument : c.arguments)
            arguments.append(QString::fromLatin1(argument));
        const auto browser = ProcWorkspace::identifyBrowser(arguments, 1);
        const std::string shown = arguments.join(u' ').toStdString();
        if (!c.bundleID) {
            // The streamed message is evaluated only when the expectation fails, that is when
            // browser holds a value, so the dereference runs only then.
            EXPECT_FALSE(browser) << shown << " is listed as " << browser->bundleIdentifier->toStdString();
            continue;
        }
        ASSERT_TRUE(browser) << shown;
        EXPECT_EQ(browser->bundleIdentifier, QString::fromLatin1(c.bundleID)) << shown;
        EXPECT_TRUE(browser->localizedName) << shown;
        identities.insert(*browser->bundleIdentifier, *browser->localizedName);
    }
    // Each browser keeps its own identity and name.
    EXPECT_EQ(identities.size(), BrowserCatalog::all().size() + BrowserCatalog::unreachable().size());
    // Iterating a QHash yields its values, so this set holds the names; equal sizes mean no two
    // identifiers share a name.
    EXPECT_EQ(QSet<QString>(identities.cbegin(), identities.cend()).size(), identities.size());
}

TEST(ProcWorkspaceTest, NoticesNewProcessesAtOnceAndALauncherThatBecameTheBrowserSoon)
{
    FakeProc proc;
    // Pid 50 starts as a shell running a script named chromium, its executable link pointing at
    // dash, so it must not count as a browser.
    proc.write({.pid = 50, .arguments = {"/bin/sh", "/usr/bin/chromium"}, .executable = "/usr/bin/dash"});
    // The short third argument lets a process that is still young be read again soon, which is how
    // the launcher's exec is found; the next test's hour-long value keeps this from happening.
    ProcWorkspace workspace(proc.root(), nullptr, std::chrono::milliseconds(200));
    EXPECT_TRUE(workspace.runningApplications().isEmpty());

    // The launcher replaces itself with the browser, keeping its process id.
    proc.write({.pid = 50,
                .arguments = {"/usr/lib/chromium/chromium"},
                .executable = "/usr/lib/chromium/chromium"});
    proc.write({.pid = 60,
                .arguments = {"/opt/microsoft/msedge/msedge"},
                .executable = "/opt/microsoft/msedge/msedge"});
    // Right away only the new pid 60 is listed: a new id is read at once, while 50, already known
    // as a non-browser, waits for its re-read.
    ASSERT_EQ(workspace.runningApplications().size(), 1);
    // Polls until the re-read of 50 adds it as the second browser.
    EXPECT_TRUE(waitUntil([&] { return workspace.runningApplications().size() == 2; }, 5000));

    // Removing 60 and finding 50 left shows that the second entry was the exec'd launcher.
    proc.remove(60);
    const QList<RunningApplication> applications = workspace.runningApplications();
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications[0].processIdentifier, 50);
}

TEST(ProcWorkspaceTest, BetweenListingsReadsOnlyTheNewIdsAndChecksTheBrowsersItKnows)
{
    using std::chrono::hours;
    FakeProc proc;
    proc.write({.pid = 100, .arguments = {"/usr/lib/chromium/chromium"}});
    proc.write({.pid = 110, .arguments = {"/usr/bin/bash"}, .executable = "/usr/bin/bash"});
    // No young process is read again and no listing comes due: only loadavg tells what is new.
    ProcWorkspace workspace(proc.root(), nullptr, hours(1), hours(1));
    // Collects the listed pids in order, so each step can compare the whole list.
    const auto pids = [&] {
        QList<qint64> listed;
        for (const RunningApplication& application : workspace.runningApplications())
            listed.append(application.processIdentifier);
        return listed;
    };
    ASSERT_EQ(pids(), QList<qint64>{100});

    struct Step
    {
        const char* what;
        std::function<void()> apply;
        QList<qint64> listed;
    };
    // Steps run in order on one workspace, and each expectation builds on the state the earlier
    // steps left. In the thread step, 121 carries a chromium cmdline but its thread group is 100,
    // so it belongs to that process and adds nothing.
    const Step steps[] = {
        {"a browser started since",
         [&] { proc.write({.pid = 120, .arguments = {"/opt/microsoft/msedge/msedge"}}); },
         {100, 120}},
        {"a thread of a browser is no browser",
         [&] { proc.write({.pid = 121, .arguments = {"/usr/lib/chromium/chromium"}, .threadGroup = 100}); },
         {100, 120}},
        {"a browser that ended", [&] { proc.remove(100); }, {120}},
        // Seen only at a full listing, by its program link: the next test.
        {"an old process that became a browser",
         [&] {
             // 110 was read as bash at the first listing, and the hour-long settings keep it from
             // being read again, so the list stays {120}.
             proc.write({.pid = 110,
                         .arguments = {"/usr/lib/chromium/chromium"},
                         .executable = "/usr/lib/chromium/chromium"});
         },
         {120}},
    };
    for (const Step& step : steps) {
        step.apply();
        // The step's description is streamed with a failure, so the failing step is named.
        EXPECT_EQ(pids(), step.listed) << step.what;
    }
}

TEST(ProcWorkspaceTest, AFullListingCatchesAnExecInAnOldProcess)
{
    using std::chrono::hours;
    FakeProc proc;
    proc.write({.pid = 110, .arguments = {"/usr/bin/bash"}, .executable = "/usr/bin/bash"});
    proc.write({.pid = 111, .arguments = {"/usr/bin/bash"}, .executable = "/usr/bin/bash"});
    // Every look lists the folder; no process is young enough to be read again for its age.
    ProcWorkspace workspace(proc.root(), nullptr, hours(1), std::chrono::milliseconds(0));
    ASSERT_TRUE(workspace.runningApplications().isEmpty());

    // 110 now runs a different program, its executable link changing from bash to chromium, and
    // the full listing reads it again for that change.
    proc.write({.pid = 110,
                .arguments = {"/usr/lib/chromium/chromium"},
                .executable = "/usr/lib/chromium/chromium"});
    // The same program, other arguments: no exec, not read again.
    proc.write({.pid = 111, .arguments = {"/usr/lib/chromium/chromium"}, .executable = "/usr/bin/bash"});
    // Only 110 is listed: 111 kept bash as its executable link, so its new chromium arguments are
    // never read.
    const QList<RunningApplication> applications = workspace.runningApplications();
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications[0].processIdentifier, 110);
}

} // namespace
