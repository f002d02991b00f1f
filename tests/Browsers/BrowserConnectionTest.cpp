/*
 * Tests how browsers are set up for and observed by the extension. BrowserConnector writes and
 * removes per-user announcement and host-manifest files under a temporary config home.
 * BrowserStateReader classifies each catalogued browser from a fake /proc tree, a run folder of
 * host announcements, a system root and a PATH predicate. ExtensionRoute decides whether one
 * running browser instance is reached through its host. SetUp creates both shipped files, so
 * connect succeeds unless a test passes other ExtensionFiles. Tests change FakeProc or files and
 * then read again through new readers, which see the change.
 */
#include "Browsers/BrowserConnector.h"
#include "Browsers/ExtensionIdentity.h"
#include "FakeProc.h"
#include "Platform/linux/BrowserStateReader.h"
#include "Platform/linux/ExtensionRoute.h"
#include "Shared/BrowserCatalog.h"
#include "TarnwallCtl/BrowsersCommand.h"
#include "TarnwallCtl/CommandLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// Yields an empty object when the file cannot be opened or is not a JSON object, so a missing file
// compares unequal to any non-empty content.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Creates the parent folders first. A fatal assertion inside a void helper only returns from the
// helper, so the calling test keeps running after a failure here.
void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class BrowserConnectionTest : public ::testing::Test
{
protected:
    // Connect refuses to write when a shipped file is missing, so each fixture test starts with
    // both present; the tests compare only their paths, never their contents.
    void SetUp() override
    {
        writeFile(files().packedExtension, "crx");
        writeFile(files().hostProgram, "host");
    }

    // Lies inside the temporary folder; the failing-connect tests check that it was never created.
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }
    // These whole paths are what the tests expect to find inside the written announcement and host
    // manifest.
    ExtensionFiles files() const
    {
        return {m_dir.path() + QStringLiteral("/share/tarnwall.crx"),
                m_dir.path() + QStringLiteral("/libexec/TarnwallBrowserHost")};
    }
    // Built afresh on each call, so every check in a test goes through the files on disk rather
    // than through one object's memory.
    BrowserConnector connector() const { return BrowserConnector(configHome(), files()); }

    // isOnPath answers from the given list only, so a test decides whether a launcher counts as
    // installed without consulting the real PATH.
    BrowserStateReader::Sources sources(QStringList onPath) const
    {
        BrowserStateReader::Sources sources;
        sources.configHome = configHome();
        // Points at the fake process tree, so only processes a test wrote with m_proc are seen.
        sources.procRoot = m_proc.root();
        // The same run folder that announce writes host files into.
        sources.presenceFolder = m_dir.path() + QStringLiteral("/run");
        sources.isOnPath = [onPath](const QString& program) {
            return onPath.contains(program);
        };
        return sources;
    }

    BrowserStateReader reader(QStringList onPath) const
    {
        return BrowserStateReader(sources(std::move(onPath)));
    }
    // Captures a reader by value; each call of the returned function reads the current files and
    // processes, which lets BrowsersCommand list changed states after connect.
    std::function<QList<BrowserState>()> states(QStringList onPath) const
    {
        return [reader = reader(std::move(onPath))] {
            return reader.readAll();
        };
    }

    // Returns NotInstalled both when the row says so and when no row has that name, so to these
    // tests a missing row and a not-installed browser look alike.
    BrowserState::Connection stateOf(const QString& name, const QStringList& onPath) const
    {
        for (const BrowserState& state : reader(onPath).readAll()) {
            if (state.browser.name == name)
                return state.connection;
        }
        return BrowserState::Connection::NotInstalled;
    }

    // A host's file in the runtime folder, as the host writes it for the browser that started it.
    void announce(qint64 host, const char* browser, qint64 browserProcess, const QString& profile = {}) const
    {
        // The file is named by the host's pid. An empty profile matches a browser started without
        // a profile folder of its own, as the route cases show for process 41.
        const QJsonObject object{{QStringLiteral("browser"), QString::fromLatin1(browser)},
                                 {QStringLiteral("browserProcess"), browserProcess},
                                 {QStringLiteral("profile"), profile}};
        writeFile(m_dir.path() + QStringLiteral("/run/") + QString::number(host),
                  QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    // Holds the config home, the shipped files and the run folder; all of it is removed with the
    // fixture.
    QTemporaryDir m_dir;
    // The fake /proc; a process only exists for the readers once a test writes it here.
    FakeProc m_proc;
};

TEST_F(BrowserConnectionTest, ConnectingWritesBothFilesWithWholePathsAndDisconnectingRemovesThem)
{
    // Only Chromium-family browsers get per-user files; Firefox is covered by its own test below.
    for (const SupportedBrowser& browser : BrowserCatalog::all()) {
        if (browser.family != SupportedBrowser::Family::Chromium)
            continue;
        SCOPED_TRACE(browser.name.toStdString());
        ASSERT_TRUE(connector().connect(browser));
        // Both files live under the browser's own folder in the config home, one in External
        // Extensions and one in NativeMessagingHosts.
        const QString folder = configHome() + u'/' + browser.configFolder;
        const QJsonObject announcement =
            readJson(folder + QStringLiteral("/External Extensions/gjgcilladeleajdkbefpkpkoagpojmpa.json"));
        EXPECT_EQ(announcement.value(QStringLiteral("external_crx")).toString(), files().packedExtension);
        EXPECT_EQ(announcement.value(QStringLiteral("external_version")).toString(),
                  ExtensionIdentity::version());
        const QJsonObject manifest =
            readJson(folder + QStringLiteral("/NativeMessagingHosts/io.tarnwall.browser_host.json"));
        EXPECT_EQ(manifest.value(QStringLiteral("name")).toString(), ExtensionIdentity::kHostName);
        EXPECT_EQ(manifest.value(QStringLiteral("path")).toString(), files().hostProgram);
        EXPECT_EQ(manifest.value(QStringLiteral("type")).toString(), QStringLiteral("stdio"));
        // The manifest admits exactly one origin, the extension's own, as the only caller allowed
        // to start the host.
        EXPECT_EQ(manifest.value(QStringLiteral("allowed_origins")).toVariant().toStringList(),
                  QStringList{QStringLiteral("chrome-extension://gjgcilladeleajdkbefpkpkoagpojmpa/")});
        EXPECT_TRUE(connector().isConnected(browser));

        // Again: the same files, no error.
        ASSERT_TRUE(connector().connect(browser));
        // The second connect must leave byte-for-byte the same announcement, so connect can be
        // repeated safely.
        EXPECT_EQ(readJson(connector().announcementPath(browser)), announcement);

        ASSERT_TRUE(connector().disconnect(browser));
        EXPECT_FALSE(QFile::exists(connector().announcementPath(browser)));
        EXPECT_FALSE(QFile::exists(connector().hostManifestPath(browser)));
        // Disconnecting when both files are already gone still succeeds.
        EXPECT_TRUE(connector().disconnect(browser));
    }
}

TEST_F(BrowserConnectionTest, WithoutTheShippedFilesNothingIsWritten)
{
    const SupportedBrowser& chromium = *BrowserCatalog::find(QStringLiteral("chromium"));
    // Each case leaves out one of the two shipped files by giving an empty path for it.
    for (const ExtensionFiles& missing : {ExtensionFiles{QString(), files().hostProgram},
                                          ExtensionFiles{files().packedExtension, QString()}}) {
        const Result<void> connected = BrowserConnector(configHome(), missing).connect(chromium);
        ASSERT_FALSE(connected);
        EXPECT_TRUE(connected.error().contains(QStringLiteral("not found")));
        // The failure comes before any folder is made, so not even the config home exists
        // afterwards.
        EXPECT_FALSE(QDir(configHome()).exists());
    }
}

TEST_F(BrowserConnectionTest, EachStateIsToldApart)
{
    const QStringList chromiumOnPath{QStringLiteral("chromium")};
    const SupportedBrowser& chromium = *BrowserCatalog::find(QStringLiteral("chromium"));
    using Connection = BrowserState::Connection;

    // With no launcher on PATH and no process, chromium is NotInstalled; its launcher on PATH
    // alone is enough for NotRunning.
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), {}), Connection::NotInstalled);
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), chromiumOnPath), Connection::NotRunning);

    // The browser's helpers do not count as the browser, and another user's browser is not ours.
    m_proc.write({.pid = 40, .arguments = {"/usr/lib/chromium/chromium", "--type=renderer"}});
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), chromiumOnPath), Connection::NotRunning);
    // The same program without a --type switch is the browser's main process, which makes it
    // Running.
    m_proc.write({.pid = 41, .arguments = {"/usr/lib/chromium/chromium", "--no-first-run"}});
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), chromiumOnPath), Connection::Running);
    // Running counts as installed even when the launcher is not on PATH.
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), {}), Connection::Running);

    // Chrome is not on PATH here, yet the running process with the debugging switch alone gives
    // ThroughDebuggingSwitch.
    m_proc.write({.pid = 42, .arguments = {"/opt/google/chrome/chrome", "--remote-debugging-port=9222"}});
    EXPECT_EQ(stateOf(QStringLiteral("google-chrome"), {}), Connection::ThroughDebuggingSwitch);

    // A host announced for chromium whose process runs; a stale announcement does not count.
    announce(43, "chromium", 41);
    // Host 44 is announced for chrome's process 42, but no process 44 exists, so this stale file
    // changes nothing for chrome.
    announce(44, "google-chrome", 42);
    // Process 43 runs the host program with parent 41, matching its announcement, so chromium
    // moves to ThroughExtension.
    m_proc.write(
        {.pid = 43, .arguments = {"/usr/libexec/TarnwallBrowserHost", "chrome-extension://x/"}, .parent = 41});
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), chromiumOnPath), Connection::ThroughExtension);
    EXPECT_EQ(stateOf(QStringLiteral("google-chrome"), {}), Connection::ThroughDebuggingSwitch);

    // The user removed the extension on the browser's extensions page.
    ASSERT_TRUE(connector().connect(chromium));
    // The extension's id under external_uninstalls in the profile's Preferences outweighs the
    // still-running host, giving ExtensionRemoved.
    writeFile(configHome() + QStringLiteral("/chromium/Default/Preferences"),
              R"({"extensions":{"external_uninstalls":["gjgcilladeleajdkbefpkpkoagpojmpa"]}})");
    EXPECT_EQ(stateOf(QStringLiteral("chromium"), chromiumOnPath), Connection::ExtensionRemoved);
}

TEST_F(BrowserConnectionTest, WhatTheExtensionSaysOfPrivateWindowsReachesTheBrowsersRow)
{
    // The host is this test process, started by "browser" 41, as the real host announces itself.
    const qint64 self = ::getpid();
    m_proc.write({.pid = 41, .arguments = {"/usr/lib/chromium/chromium", "--no-first-run"}});
    m_proc.write({.pid = self, .arguments = {"/usr/libexec/TarnwallBrowserHost", "chrome-extension://x/"}, .parent = 41});
    // This is the host's side of the run folder: the announcement it writes is matched against
    // FakeProc, where the test's own pid runs the host program under browser 41.
    HostPresence presence(m_dir.path() + QStringLiteral("/run"), m_proc.root());
    HostPresence::Host host;
    host.browserName = QStringLiteral("chromium");
    host.browserProcess = 41;
    ASSERT_TRUE(presence.announce(host));
    // Falls back to a default state when no chromium row exists, which then fails the
    // ThroughExtension assertion instead of crashing.
    auto chromiumState = [this] {
        for (const BrowserState& state : reader({QStringLiteral("chromium")}).readAll()) {
            if (state.browser.name == QStringLiteral("chromium"))
                return state;
        }
        return BrowserState{};
    };

    // The cases run in order on the same announcement: the first reads before anything was
    // reported, the later two each overwrite the previous report.
    const struct
    {
        const char* name;
        std::optional<bool> said;
        bool privateDoorNamed;
    } cases[] = {
        {"before the extension said anything", std::nullopt, false},
        {"private windows kept out", false, true},
        {"private windows let in", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a value sends nothing, so the reader sees the announcement as written by
        // announce.
        if (c.said) {
            ASSERT_TRUE(presence.setPrivateWindowsAllowed(*c.said));
        }
        const BrowserState state = chromiumState();
        ASSERT_EQ(state.connection, BrowserState::Connection::ThroughExtension);
        // The reader hands the host's report through unchanged, including the empty value for "not
        // yet said".
        EXPECT_EQ(state.privateWindowsAllowed, c.said);
        // The description carries the private-window phrase only in the case where the extension
        // reported false.
        EXPECT_EQ(state.description().contains(QStringLiteral("无痕窗口未拦截")), c.privateDoorNamed)
            << state.description().toStdString();
        // Guest windows and new profiles stay open whatever the extension may do.
        EXPECT_TRUE(state.description().contains(QStringLiteral("访客窗口未拦截")));
    }
    // Withdraws the announcement written above before the presence object goes out of scope.
    presence.withdraw();
}

// A connected browser must count as reached, or a lock would close it as one Tarnwall cannot
// see; and only the instance that runs the extension counts, or a second instance beside it
// would stay open during a lock with every site loading.
TEST_F(BrowserConnectionTest, TheExtensionRouteReachesOnlyTheBrowserInstanceWhoseHostRuns)
{
    // The route reads announcements from the run folder and processes from the fake /proc; it is
    // asked again after each arrangement below, so it has to read them afresh on every call.
    ExtensionRoute route(HostPresence(m_dir.path() + QStringLiteral("/run"), m_proc.root()), m_proc.root());
    const QByteArray host = "/usr/libexec/TarnwallBrowserHost";
    const QString ownProfile = m_dir.path() + QStringLiteral("/other-profile");
    // A switch naming a profile folder, which makes a browser a separate instance of the same
    // program.
    const QByteArray ownProfileSwitch = "--user-data-dir=" + ownProfile.toUtf8();
    // 41 runs the extension and started host 43; 51 is the same browser with a profile folder
    // of its own; 61 is Firefox ESR, which starts its host from its main process too.
    m_proc.write({.pid = 41, .arguments = {"/usr/lib/chromium/chromium", "--no-first-run"}});
    // 42 is a helper of 41; a later case uses it as the parent of a host.
    m_proc.write({.pid = 42, .arguments = {"/usr/lib/chromium/chromium", "--type=utility"}, .parent = 41});
    m_proc.write({.pid = 51, .arguments = {"/usr/lib/chromium/chromium", ownProfileSwitch}});
    m_proc.write({.pid = 61, .arguments = {"/usr/lib/firefox-esr/firefox-esr", "-profile", "/tmp/p"}});

    // Arrangements pile up in order: each case sees the files and processes of the cases before
    // it. For example, host 43 stays until the helper case removes it.
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        qint64 judged;
        bool reached;
    } cases[] = {
        {"no host at all", [] {}, 41, false},
        {"a file whose host is gone", [&] { announce(43, "chromium", 41); }, 41, false},
        {"the right instance",
         [&] {
             // File 43 and process 43 now agree: it runs the host program, and its parent is 41.
             m_proc.write({.pid = 43, .arguments = {host, "chrome-extension://x/"}, .parent = 41});
         },
         41, true},
        {"the same name with another profile folder", [] {}, 51, false},
        {"the host of another instance naming this one",
         [&] {
             // Another session's host (started by 41) claims 51; it never counts for 51.
             announce(44, "chromium", 51, ownProfile);
             // The file names 51, but process 44's parent is 41, so the claim does not make 51
             // reached.
             m_proc.write({.pid = 44, .arguments = {host, "chrome-extension://x/"}, .parent = 41});
         },
         51, false},
        {"a host started by the browser's helper process",
         [&] {
             // File 45 names 41 while process 45's parent is helper 42 of 41, and this still
             // counts. Host 43 is removed so that only 45 can explain the result.
             announce(45, "chromium", 41);
             m_proc.write({.pid = 45, .arguments = {host, "chrome-extension://x/"}, .parent = 42});
             m_proc.remove(43);
         },
         41, true},
        {"a file naming the process with another profile folder",
         [&] {
             // File 45 now claims a profile folder that 41 was not started with, and 43 is gone,
             // so nothing reaches 41 any more.
             announce(45, "chromium", 41, ownProfile);
         },
         41, false},
        {"a program of another name that is not the host",
         [&] {
             announce(46, "chromium", 51, ownProfile);
             // Process 46 is announced for 51 and started by it, but its program is not the host,
             // so it does not count.
             m_proc.write({.pid = 46, .arguments = {"/usr/bin/sleep", "600"}, .parent = 51});
         },
         51, false},
        {"Firefox ESR's own host",
         [&] {
             // Firefox ESR starts the host with the manifest path and the extension's id instead
             // of an origin; the profile matches its -profile argument.
             announce(62, "firefox-esr", 61, QStringLiteral("/tmp/p"));
             m_proc.write({.pid = 62,
                           .arguments = {host, "/usr/lib/mozilla/native-messaging-hosts/io.tarnwall.browser_host.json",
                                         "tarnwall@tarnwall.io"},
                           .parent = 61});
         },
         61, true},
        {"a browser that ended", [] {}, 99, false},
        {"Chromium's command line as one string, with a profile folder of its own",
         [&] {
             // The whole command line sits in one argument, so the profile folder has to be found
             // inside that string for the announcement's profile to match.
             m_proc.write({.pid = 71, .arguments = {"/usr/lib/chromium/chromium --no-first-run " + ownProfileSwitch}});
             announce(72, "chromium", 71, ownProfile);
             m_proc.write({.pid = 72, .arguments = {host, "chrome-extension://x/"}, .parent = 71});
         },
         71, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // No bundle and a generic name are given; the expected answers vary only with the judged
        // pid.
        EXPECT_EQ(route.reaches(RunningApplication{std::nullopt, QStringLiteral("Browser"), c.judged}), c.reached);
    }
}

TEST(BrowserStateTest, TheWordsSayWhetherARestartIsStillNeeded)
{
    BrowserState state;
    state.browser = *BrowserCatalog::find(QStringLiteral("chromium"));
    state.connection = BrowserState::Connection::Running;
    EXPECT_EQ(state.description(), QStringLiteral("正在运行，未连接"));
    // A set-up but still running browser gets different words, since it needs a restart before it
    // loads the extension.
    state.isSetUp = true;
    EXPECT_EQ(state.description(), QStringLiteral("正在运行，重启浏览器后通过扩展连接"));
    // Not running but set up: the words say it connects once it starts.
    state.connection = BrowserState::Connection::NotRunning;
    EXPECT_EQ(state.description(), QStringLiteral("未运行，启动后通过扩展连接"));
}

TEST(ExtensionIdentityTest, TheIdAndVersionAreTheOnesTheManifestGives)
{
    // The manifest path comes from a compile-time definition, so this test reads the real
    // extension manifest.
    QFile file(QStringLiteral(TARNWALL_EXTENSION_MANIFEST));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    // The browsers' id: the first 128 bits of the key's SHA-256, one letter a-p per hex digit.
    const QByteArray key =
        QByteArray::fromBase64(manifest.value(QStringLiteral("key")).toString().toLatin1());
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    QString id;
    for (const char digit : digest)
        id.append(QChar(u'a' + QByteArray(1, digit).toInt(nullptr, 16)));
    EXPECT_EQ(id, ExtensionIdentity::kExtensionId);
    EXPECT_EQ(manifest.value(QStringLiteral("version")).toString(), ExtensionIdentity::version());
}

TEST_F(BrowserConnectionTest, TheBrowsersCommandAnswersWithAnExitStatusAndOneLine)
{
    struct Case
    {
        QStringList arguments;
        int status;
        const char* output;
    };
    // The cases share one CommandLine and one config home and run in order. The listing after
    // connect shows chromium's set-up wording, and disconnect then removes the files again.
    const Case cases[] = {
        {{QStringLiteral("browsers")}, 0, "chromium\t未运行，未连接\ngoogle-chrome\t未安装\n"},
        {{QStringLiteral("browsers"), QStringLiteral("connect"), QStringLiteral("chromium")},
         0,
         "chromium: connected"},
        {{QStringLiteral("browsers")}, 0, "chromium\t未运行，启动后通过扩展连接\n"},
        {{QStringLiteral("browsers"), QStringLiteral("disconnect"), QStringLiteral("chromium")},
         0,
         "chromium: disconnected"},
        {{QStringLiteral("browsers"), QStringLiteral("connect"), QStringLiteral("firefox")},
         2,
         "unknown browser \"firefox\""},
        {{QStringLiteral("browsers"), QStringLiteral("connect")}, 2, "expected \"connect NAME\""},
        {{QStringLiteral("browsers"), QStringLiteral("reset"), QStringLiteral("chromium")},
         2,
         "expected \"connect NAME\""},
        {{QStringLiteral("sites")}, 2, "unknown command \"sites\""},
        {{}, 2, "usage:"},
        {{QStringLiteral("help")}, 0, "tarnwallctl browsers connect NAME"},
    };
    CommandLine commandLine;
    // The command gets the fixture's connector and a state function that sees chromium on PATH.
    commandLine.add(std::make_unique<BrowsersCommand>(connector(), states({QStringLiteral("chromium")})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        EXPECT_EQ(commandLine.run(c.arguments, out, err), c.status);
        out.flush();
        err.flush();
        const QString all = outText + errText;
        // Either stream may carry the expected text; only its presence is checked.
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.output))) << all.toStdString();
        // An error is one line on standard error (the bare command prints its usage there).
        if (c.status != 0 && !c.arguments.isEmpty()) {
            EXPECT_EQ(errText.count(u'\n'), 1);
        }
    }

    CommandLine broken;
    // A connector with no shipped files and a reader with nothing on PATH; this run must end with
    // status 1, unlike the status 2 usage errors above.
    broken.add(std::make_unique<BrowsersCommand>(BrowserConnector(configHome(), {}), states({})));
    QString outText;
    QString errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    EXPECT_EQ(broken.run({QStringLiteral("browsers"), QStringLiteral("connect"), QStringLiteral("opera")},
                         out, err),
              1);
}

TEST_F(BrowserConnectionTest, FirefoxIsSetUpOnlyByItsSystemFoldersAndNeverPerUser)
{
    const SupportedBrowser& firefox = *BrowserCatalog::find(QStringLiteral("firefox-esr"));
    // Firefox gets no per-user files: connect fails with a message that names the program, and
    // nothing is made under the config home.
    const Result<void> connected = connector().connect(firefox);
    ASSERT_FALSE(connected);
    EXPECT_TRUE(connected.error().contains(QStringLiteral("tarnwall")));
    EXPECT_FALSE(QDir(configHome()).exists());

    // A fake system root holding the system-wide extension and host-manifest paths that the reader
    // checks for Firefox.
    const QString root = m_dir.filePath(QStringLiteral("root"));
    const QString extension =
        root + QStringLiteral("/usr/share/mozilla/extensions/"
                              "{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/tarnwall@tarnwall.io.xpi");
    const QString manifest =
        root + QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/io.tarnwall.browser_host.json");
    const auto firefoxState = [&] {
        BrowserStateReader::Sources withRoot = sources({QStringLiteral("firefox-esr")});
        withRoot.systemRoot = root;
        for (const BrowserState& state : BrowserStateReader(withRoot).readAll()) {
            if (state.browser.name == firefox.name)
                return state;
        }
        return BrowserState{};
    };
    // One of the two files is not enough.
    for (const QString& only : {extension, manifest}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(only).path()));
        QFile file(only);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_FALSE(firefoxState().isSetUp) << only.toStdString();
        QFile::remove(only);
    }
    // Opening for write creates each file; the QFile destructor closes it at the end of each pass.
    for (const QString& path : {extension, manifest}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const BrowserState state = firefoxState();
    EXPECT_TRUE(state.isSetUp);
    // Set up, but no Firefox process yet, so it is NotRunning.
    EXPECT_EQ(state.connection, BrowserState::Connection::NotRunning);

    // Firefox's content processes run the same program; only the main one counts.
    m_proc.write(
        {.pid = 50, .arguments = {"/usr/lib/firefox-esr/firefox-esr", "-contentproc", "-isForBrowser"}});
    // A content process alone does not make Firefox Running.
    EXPECT_EQ(firefoxState().connection, BrowserState::Connection::NotRunning);
    m_proc.write({.pid = 51, .arguments = {"/usr/lib/firefox-esr/firefox-esr"}});
    EXPECT_EQ(firefoxState().connection, BrowserState::Connection::Running);
}

} // namespace
