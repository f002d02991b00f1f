/*
 * Drives DevToolsBrowserAutomation, the bridge that reads and replaces a browser's active tab
 * address and intercepts its navigations. It runs against FakeDevToolsBrowser servers that a fake
 * /proc and a per-process profile folder make discoverable. The fixture registers each fake
 * browser as a running application with a pid, writes its port file and command line, and asks the
 * bridge through frontTabURL and setFrontTabURL. Because the connection is asynchronous, the tests
 * wait with waitUntil. Further tests cover unreachable, hung and dropping endpoints, reconnection,
 * the engine's poll loop over the bridge, request interception, and the DevToolsConnection and
 * LoopbackHttp helpers, mostly judged from the commands the fake records.
 */
#include "Engine/AccessibilityBlocker.h"
#include "FakeDevToolsBrowser.h"
#include "FakeProc.h"
#include "Platform/linux/DevToolsBrowserAutomation.h"
#include "Platform/linux/LinuxAccessibilityTree.h"
#include "Platform/linux/LoopbackHttp.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The bundle identifier every test asks the bridge about; the workspace lists each fake browser
// process under it.
const QString kChrome = QStringLiteral("com.google.Chrome");

// What one question to the bridge gave, in the shape the checks read.
struct Answer
{
    bool succeeded = false;
    // Filled only by read(), while booleanValue is filled only by set(), so an Answer holds at
    // most one of the two.
    std::optional<QString> stringValue;
    std::optional<bool> booleanValue;
    QString errorDescription;
};

BlockedSite rule(const QString& domain)
{
    return BlockedSite{QUuid::createUuid(), domain, true, {}};
}

// A workspace whose running applications are whatever the test puts in the list; it reports no
// frontmost application and refuses to open URLs.
class ListedWorkspace : public Workspace
{
public:
    QList<RunningApplication> applications;

    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    QList<RunningApplication> runningApplications() override { return applications; }
    bool openURL(const QString&) override { return false; }
};

// The bridge's lines, as the agent's log shows them at its default level.
class DevToolsLines
{
public:
    // Installs the handler for the object's lifetime and keeps the previous one to restore. The
    // list pointer is static, so only one DevToolsLines may exist at a time.
    DevToolsLines()
    {
        s_lines = &lines;
        s_previous = qInstallMessageHandler(&DevToolsLines::handle);
    }
    ~DevToolsLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    // Counts lines containing the text anywhere in them, so a longer line that merely includes it
    // still counts.
    qsizetype count(const char* text) const
    {
        return std::count_if(lines.cbegin(), lines.cend(),
                             [&](const QString& line) { return line.contains(QString::fromUtf8(text)); });
    }

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Only non-debug messages of the bridge's own category are collected. Nothing, collected
        // or not, is passed on to the previous handler while this one is installed.
        if (s_lines && type != QtDebugMsg && context.category &&
            QByteArray(context.category) == "io.tarnwall.Tarnwall.devtools")
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// Browser processes in a fake /proc, each with its own profile folder, reachable through the
// bridge as the engine reaches it: through the automation port.
class DevToolsBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = std::make_shared<ListedWorkspace>();
        // The locator is given the fake /proc root and m_profile's path; each fake browser below
        // names its own profile folder on its command line instead.
        m_automation = std::make_shared<DevToolsBrowserAutomation>(
            m_workspace, DevToolsEndpointLocator(m_proc.root(), m_profile.path()));
    }

    // A browser process started with --remote-debugging-port=0 that announced `port` in its
    // own profile folder; the only browser running unless `alongside`.
    void startBrowserProcess(qint64 pid, quint16 port, bool alongside = false)
    {
        // A pid keeps its profile folder across calls, so restarting the same pid rewrites the
        // same port file.
        auto& profile = m_profiles[pid];
        if (!profile)
            profile = std::make_unique<QTemporaryDir>();
        QFile file(profile->path() + QStringLiteral("/DevToolsActivePort"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The port file holds the port, a newline and the browser path, and is written before the
        // process appears in /proc.
        file.write(QByteArray::number(port) + '\n' + FakeDevToolsBrowser::kBrowserPath.toLatin1());
        file.close();
        // --user-data-dir points the locator at the port file, and --remote-debugging-port=0 marks
        // a browser that chose its own port.
        m_proc.write(
            {.pid = pid,
             .arguments = {"/usr/lib/chromium/chromium", "--user-data-dir=" + profile->path().toLocal8Bit(),
                           "--remote-debugging-port=0"}});
        // Without alongside the workspace's list is replaced, so earlier fake processes no longer
        // count as running.
        if (!alongside)
            m_workspace->applications.clear();
        m_workspace->applications.append(RunningApplication{kChrome, QStringLiteral("Chromium"), pid});
    }

    Answer read()
    {
        const Result<QString> url = m_automation->frontTabURL(kChrome);
        // Flattens the Result into an Answer so that the tests can compare and wait on one shape.
        return url ? Answer{true, url.value(), std::nullopt, QString()} : Answer{false, {}, {}, url.error()};
    }
    Answer set(const QString& url)
    {
        const Result<bool> taken = m_automation->setFrontTabURL(kChrome, url);
        return taken ? Answer{true, std::nullopt, taken.value(), QString()}
                     : Answer{false, {}, {}, taken.error()};
    }

    // The active tab's address once the bridge has connected and heard from the tabs.
    std::optional<QString> readOnceConnected(const QString& expected, int timeoutMs = 3000)
    {
        Answer answer;
        // Keeps asking until the address matches or timeoutMs passes. On timeout the last
        // successful address is returned, so a mismatch shows up in the caller's EXPECT_EQ; if the
        // last read failed, nullopt is returned.
        waitUntil(
            [&] {
                answer = read();
                return answer.succeeded && answer.stringValue == expected;
            },
            timeoutMs);
        if (!answer.succeeded)
            return std::nullopt;
        return answer.stringValue;
    }

    FakeProc m_proc;
    QTemporaryDir m_profile;
    // One profile folder per fake pid, kept for the whole test so that port files stay readable
    // between calls.
    std::map<qint64, std::unique_ptr<QTemporaryDir>> m_profiles;
    std::shared_ptr<ListedWorkspace> m_workspace;
    std::shared_ptr<DevToolsBrowserAutomation> m_automation;
};

using Target = FakeDevToolsBrowser::Target;

Target page(const char* id, const char* visibility = "visible", bool focus = true, bool unresponsive = false)
{
    return Target{QString::fromLatin1(id),
                  QStringLiteral("page"),
                  QStringLiteral("https://") + QLatin1String(id) + u'/',
                  QString::fromLatin1(visibility),
                  focus,
                  unresponsive};
}

TEST_F(DevToolsBridgeTest, ReadsAndSetsTheActiveTabOfTheFrontWindow)
{
    // A browser_ui target: part of the browser's own interface, never a tab the bridge should
    // report.
    const auto ui = [](const char* id) {
        return Target{QString::fromLatin1(id), QStringLiteral("browser_ui"),
                      QStringLiteral("chrome://omnibox-popup.top-chrome/"), QStringLiteral("visible"), true};
    };
    // In the first case c.test is expected because it is the only visible, focused page, even
    // though it is listed last. In the second, with no visible page, the first listed tab is
    // expected. In the third, the focused tab that never reports is skipped in favour of b.test.
    const struct
    {
        const char* name;
        QList<Target> targets;
        const char* activeTab;
        int windows;
    } cases[] = {
        {"the focused window's visible tab, wherever it is listed",
         {ui("popup"), page("a.test", "hidden", false), page("b.test", "visible", false),
          page("c.test", "visible", true)},
         "c.test",
         2},
        {"every window minimised: the most recently activated tab",
         {page("a.test", "hidden", false), page("b.test", "hidden", false)},
         "a.test",
         1},
        {"a tab that never reports is passed over",
         {page("a.test", "visible", true, true), page("b.test", "visible", false)},
         "b.test",
         1},
        {"only the browser's own interface", {ui("popup")}, nullptr, 0},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevToolsBrowser browser;
        ASSERT_TRUE(browser.listen());
        browser.targets = c.targets;
        // Every case reuses pid 100 against the same bridge, so each iteration replaces the
        // previous browser's port file and workspace entry.
        startBrowserProcess(100, browser.port());

        // With no tab expected, the bridge must report an empty address.
        const QString expected =
            c.activeTab ? QStringLiteral("https://") + QLatin1String(c.activeTab) + u'/' : QString();
        EXPECT_EQ(readOnceConnected(expected), expected);
        const Result<int> windows = m_automation->windowCount(kChrome);
        ASSERT_TRUE(windows) << windows.error().toStdString();
        EXPECT_EQ(windows.value(), c.windows);

        // A look is answered from what the browser reported: no request to it. (The one HTTP
        // request of a connection, for the tabs' order, is made once.)
        ASSERT_TRUE(waitUntil([&] { return browser.httpRequests == 1; }));
        // And what it sends each tab it attaches to, the last of it included, which a loaded
        // machine delivers late.
        ASSERT_TRUE(waitUntil([&] {
            // Only page targets must receive the script; browser_ui targets are not required to.
            return std::all_of(c.targets.cbegin(), c.targets.cend(), [&](const Target& target) {
                return target.type != QStringLiteral("page") ||
                       browser.commands.contains(QStringLiteral("Page.addScriptToEvaluateOnNewDocument ") +
                                                 target.id);
            });
        }));
        // Counts taken once set-up has settled; the twenty reads that follow must add neither HTTP
        // requests nor commands.
        const int httpBefore = browser.httpRequests;
        const qsizetype commandsBefore = browser.commands.size();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(read().succeeded);
        // Twenty reads within 500 ms, so no read waits on a round trip to the browser.
        EXPECT_LT(elapsed.elapsed(), 500);
        // A short pause lets any late request caused by those reads arrive before the counts are
        // compared.
        QTest::qWait(50);
        EXPECT_EQ(browser.httpRequests, httpBefore);
        EXPECT_EQ(browser.commands.size(), commandsBefore);

        // The URL-encoded data URL is expected back unchanged in the fake's navigations, keyed by
        // tab id.
        const Answer sent = set(QStringLiteral("data:text/html;charset=utf-8,%3Cp%3Eblocked"));
        ASSERT_TRUE(sent.succeeded) << sent.errorDescription.toStdString();
        // With no tab to navigate, the call still succeeds but answers false.
        EXPECT_EQ(sent.booleanValue, c.activeTab != nullptr);
        if (c.activeTab) {
            ASSERT_TRUE(waitUntil([&] { return !browser.navigations.isEmpty(); }));
            EXPECT_EQ(
                browser.navigations,
                (QHash<QString, QString>{{QString::fromLatin1(c.activeTab),
                                          QStringLiteral("data:text/html;charset=utf-8,%3Cp%3Eblocked")}}));
        } else {
            QTest::qWait(50);
            EXPECT_TRUE(browser.navigations.isEmpty());
        }
        // One connection, kept from script to script.
        EXPECT_EQ(browser.webSocketConnections, 1);
    }
}

TEST_F(DevToolsBridgeTest, FollowsTheTabsFromTheirOwnReports)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    // a.test is visible and focused, b.test hidden, so a.test is the starting answer.
    browser.targets = {page("a.test", "visible", true), page("b.test", "hidden", false)};
    startBrowserProcess(110, browser.port());
    ASSERT_EQ(readOnceConnected(QStringLiteral("https://a.test/")), QStringLiteral("https://a.test/"));

    // The user switches to the other tab, which then loads another page.
    browser.targets[0].visibilityState = QStringLiteral("hidden");
    browser.targets[0].hasFocus = false;
    // After each tab's changed state is reported, readOnceConnected below waits for the bridge to
    // switch to b.test.
    browser.reportTabState(QStringLiteral("a.test"));
    browser.targets[1].visibilityState = QStringLiteral("visible");
    browser.targets[1].hasFocus = true;
    browser.reportTabState(QStringLiteral("b.test"));
    EXPECT_EQ(readOnceConnected(QStringLiteral("https://b.test/")), QStringLiteral("https://b.test/"));
    // A URL change arrives as a Target.targetInfoChanged event carrying only the target's id, type
    // and new url.
    browser.sendEvent(QStringLiteral("Target.targetInfoChanged"),
                      {{QStringLiteral("targetInfo"),
                        QJsonObject{{QStringLiteral("targetId"), QStringLiteral("b.test")},
                                    {QStringLiteral("type"), QStringLiteral("page")},
                                    {QStringLiteral("url"), QStringLiteral("https://b.test/next")}}}});
    EXPECT_EQ(readOnceConnected(QStringLiteral("https://b.test/next")),
              QStringLiteral("https://b.test/next"));

    // A tab that closes is gone from the look.
    browser.sendEvent(QStringLiteral("Target.targetDestroyed"),
                      {{QStringLiteral("targetId"), QStringLiteral("b.test")}});
    // With b.test gone, a.test is the only tab left and becomes the answer even though it is
    // hidden and unfocused.
    EXPECT_EQ(readOnceConnected(QStringLiteral("https://a.test/")), QStringLiteral("https://a.test/"));
}

TEST_F(DevToolsBridgeTest, ExplainsABrowserItCannotReachOncePerProcess)
{
    DevToolsLines log;
    // Every read here must fail, and it hands back its error text so the checks can look for
    // substrings.
    const auto failure = [this] {
        const Answer result = read();
        EXPECT_FALSE(result.succeeded);
        return result.errorDescription.toStdString();
    };
    EXPECT_THAT(failure(), ::testing::HasSubstr("not running"));

    // Told at the default level, once per browser process however often it is looked at.
    for (const qint64 pid : {200, 202}) {
        // A browser command line without --remote-debugging-port and no port file behind it.
        m_proc.write({.pid = pid, .arguments = {"/usr/lib/chromium/chromium"}});
        m_workspace->applications = {RunningApplication{kChrome, QStringLiteral("Chromium"), pid}};
        // Ten failing reads per process, while the log check below expects just one line per
        // process.
        for (int i = 0; i < 10; ++i)
            EXPECT_THAT(failure(), ::testing::HasSubstr("started without --remote-debugging-port"));
    }
    EXPECT_EQ(log.count("started without --remote-debugging-port"), 2) << log.lines.join(u'\n').toStdString();
    // The line naming pid 200 appears once, however many reads of that process failed.
    EXPECT_EQ(log.count("process 200 cannot be reached"), 1);

    // Announced, but nothing listens there any more.
    QTcpServer closed;
    // Binding to port 0 and then closing yields a port that was free a moment ago, so the port
    // file announces a port with no listener.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    startBrowserProcess(201, port);
    // Retried until the error names the failed connection, since earlier reads may still give a
    // different error while the bridge catches up.
    EXPECT_TRUE(waitUntil([&] { return failure().find("cannot connect") != std::string::npos; }));
}

TEST_F(DevToolsBridgeTest, AHungBrowserCostsTheOthersNothingAndIsTriedAgainLessAndLessOften)
{
    // Accepts connections and reads nothing, like a browser that hangs.
    QTcpServer hung;
    ASSERT_TRUE(hung.listen(QHostAddress::LocalHost, 0));
    int hungAttempts = 0;
    // Each accepted connection is counted and then left unread, so the bridge's attempt can only
    // end through its own time limit.
    QObject::connect(&hung, &QTcpServer::newConnection, &hung, [&] {
        while (hung.nextPendingConnection())
            ++hungAttempts;
    });
    startBrowserProcess(300, hung.serverPort());
    FakeDevToolsBrowser healthy;
    ASSERT_TRUE(healthy.listen());
    healthy.targets = {page("healthy.test")};
    // The healthy browser is added alongside the hung one, so both processes are listed for the
    // same bundle identifier.
    startBrowserProcess(301, healthy.port(), true);
    ASSERT_EQ(readOnceConnected(QStringLiteral("https://healthy.test/")),
              QStringLiteral("https://healthy.test/"));

    // Four looks a second for five seconds, each answered at once with the healthy browser's tab.
    qint64 slowest = 0;
    int answered = 0;
    // Twenty looks 250 ms apart, spanning about five seconds.
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer elapsed;
        elapsed.start();
        const Answer result = read();
        slowest = std::max(slowest, elapsed.elapsed());
        if (result.succeeded && result.stringValue == QStringLiteral("https://healthy.test/"))
            ++answered;
        QTest::qWait(250);
    }
    EXPECT_EQ(answered, 20);
    // No single look may take 50 ms or more, even while an attempt on the hung browser is pending.
    EXPECT_LT(slowest, 50);
    // Each attempt has its own limit, and the waits between them grow.
    EXPECT_GE(hungAttempts, 1);
    // At most three attempts on the hung browser in about five seconds.
    EXPECT_LE(hungAttempts, 3);
}

TEST_F(DevToolsBridgeTest, AnEndpointThatDropsEveryConnectionIsTriedWithGrowingWaitsAndLoggedOnce)
{
    DevToolsLines log;
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    // Every websocket is closed as soon as it opens, so every read fails and every attempt shows
    // up as a connection.
    browser.closesConnectionsAtOnce = true;
    browser.targets = {page("a.test")};
    startBrowserProcess(320, browser.port());

    // Looked at as the engine does, and more.
    QElapsedTimer elapsed;
    elapsed.start();
    // Reads every 20 ms, far more often than the retry waits allow attempts.
    while (elapsed.elapsed() < 5000) {
        EXPECT_FALSE(read().succeeded);
        QTest::qWait(20);
    }
    // Waits of 0.1, 0.2, 0.4, 0.8, 1.6 s and then 3.2 s fit six attempts into five seconds.
    EXPECT_GE(browser.webSocketConnections, 3);
    EXPECT_LE(browser.webSocketConnections, 7);
    // At most two log lines for the whole run, however many attempts failed.
    EXPECT_LE(log.lines.size(), 2) << log.lines.join(u'\n').toStdString();
}

TEST_F(DevToolsBridgeTest, ASentAddressIsSeenUntilTheTabReportsAnotherOrGivesUp)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    // A single focused tab built by hand, so its id t1 differs from its host.
    browser.targets = {Target{QStringLiteral("t1"), QStringLiteral("page"),
                              QStringLiteral("https://blocked.test/"), QStringLiteral("visible"), true}};
    startBrowserProcess(350, browser.port());
    ASSERT_TRUE(readOnceConnected(QStringLiteral("https://blocked.test/")));

    // The next look sees the new address, not the one it replaces.
    ASSERT_TRUE(set(QStringLiteral("data:text/html,first")).succeeded);
    // Read immediately, before the browser has reported anything, so the answer must already be
    // the address just sent.
    EXPECT_EQ(read().stringValue, QStringLiteral("data:text/html,first"));
    EXPECT_EQ(readOnceConnected(QStringLiteral("data:text/html,first")),
              QStringLiteral("data:text/html,first"));

    // A tab that never gets there (a page holding on to it) shows its real address again in
    // time, so a later look tries again.
    browser.commitsNavigations = false;
    // The fake's stored URL is updated to match the event sent next.
    browser.targets[0].url = QStringLiteral("https://blocked.test/again");
    browser.sendEvent(QStringLiteral("Target.targetInfoChanged"),
                      {{QStringLiteral("targetInfo"),
                        QJsonObject{{QStringLiteral("targetId"), QStringLiteral("t1")},
                                    {QStringLiteral("type"), QStringLiteral("page")},
                                    {QStringLiteral("url"), QStringLiteral("https://blocked.test/again")}}}});
    ASSERT_TRUE(readOnceConnected(QStringLiteral("https://blocked.test/again")));
    ASSERT_TRUE(set(QStringLiteral("data:text/html,second")).succeeded);
    // The sent address again shows at once, even though the fake will not commit it.
    EXPECT_EQ(read().stringValue, QStringLiteral("data:text/html,second"));
    // Within twice kNavigationGrace the bridge must drop the uncommitted address and report the
    // tab's real one again.
    EXPECT_EQ(readOnceConnected(QStringLiteral("https://blocked.test/again"),
                                2 * DevToolsBrowser::kNavigationGrace.count()),
              QStringLiteral("https://blocked.test/again"));
}

TEST_F(DevToolsBridgeTest, ReconnectsWhenTheBrowserComesBack)
{
    // For pid 401 the old process is removed from /proc and a new one appears. For pid 400 the
    // same process stays and only its port file is rewritten with the second browser's port.
    const struct
    {
        const char* name;
        qint64 restartedPid;
    } cases[] = {
        {"restarted as a new process", 401},
        {"same process, endpoint reopened", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = std::make_unique<FakeDevToolsBrowser>();
        ASSERT_TRUE(first->listen());
        first->targets = {page("first.test")};
        startBrowserProcess(400, first->port());
        EXPECT_EQ(readOnceConnected(QStringLiteral("https://first.test/")),
                  QStringLiteral("https://first.test/"));

        // Reads must fail once the first fake stops, so the later success shows a real
        // reconnection rather than a cached answer.
        first->stop();
        EXPECT_TRUE(waitUntil([&] { return !read().succeeded; }));

        FakeDevToolsBrowser second;
        ASSERT_TRUE(second.listen());
        second.targets = {page("second.test")};
        if (c.restartedPid != 400)
            m_proc.remove(400);
        startBrowserProcess(c.restartedPid, second.port());
        EXPECT_EQ(readOnceConnected(QStringLiteral("https://second.test/")),
                  QStringLiteral("https://second.test/"));
        // The set must reach the second browser's tab, not the closed first one.
        EXPECT_TRUE(set(QStringLiteral("data:text/html,x")).succeeded);
        EXPECT_TRUE(waitUntil([&] {
            return second.navigations.value(QStringLiteral("second.test")) ==
                   QStringLiteral("data:text/html,x");
        }));
    }
}

TEST_F(DevToolsBridgeTest, ADroppedConnectionIsMadeAgainWithoutWaitingForALook)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    browser.targets = {page("start.test")};
    startBrowserProcess(4243, browser.port());
    ASSERT_TRUE(readOnceConnected(QStringLiteral("https://start.test/")));
    ASSERT_EQ(browser.webSocketConnections, 1);

    // While nobody holds the browser's requests it lets them all through.
    browser.commands.clear();
    // The fake closes its websocket. No read is made while waiting, so a fresh
    // Target.setAutoAttach can only come from the bridge reconnecting on its own.
    browser.dropConnections();
    ASSERT_TRUE(
        waitUntil([&] { return browser.commands.contains(QStringLiteral("Target.setAutoAttach ")); }, 2000));
    // Exactly one new websocket, not several.
    EXPECT_EQ(browser.webSocketConnections, 2);
}

// The engine's ticks against a browser that answers slowly: a tick never waits for it.
class TimingAutomation : public BrowserAutomation
{
public:
    explicit TimingAutomation(std::shared_ptr<BrowserAutomation> inner) : m_inner(std::move(inner)) {}

    bool automates(const QString& bundleIdentifier) const override
    {
        return m_inner->automates(bundleIdentifier);
    }
    Result<QString> frontTabURL(const QString& bundleIdentifier) override
    {
        return timed<QString>([&] { return m_inner->frontTabURL(bundleIdentifier); });
    }
    Result<bool> setFrontTabURL(const QString& bundleIdentifier, const QString& url) override
    {
        return timed<bool>([&] { return m_inner->setFrontTabURL(bundleIdentifier, url); });
    }

    qint64 slowest = 0;
    int executions = 0;

private:
    // Records the slowest single call and counts calls; the test reads both while the engine runs.
    template <typename T> Result<T> timed(const std::function<Result<T>()>& question)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        Result<T> result = question();
        slowest = std::max(slowest, elapsed.elapsed());
        ++executions;
        return result;
    }

    std::shared_ptr<BrowserAutomation> m_inner;
};

struct EngineOverBridge
{
    // Without interception, only the poll loop's looks block.
    EngineOverBridge(std::shared_ptr<Workspace> workspace,
                     std::shared_ptr<DevToolsBrowserAutomation> automation, QList<BlockedSite> rules,
                     bool intercepts = true)
        : host(std::make_shared<TimingAutomation>(automation)),
          blocker(BlockerPlatform{std::move(workspace), std::make_shared<LinuxAccessibilityTree>(), host,
                                  intercepts ? automation : nullptr})
    {
        // The rule supplier always returns the fixed list, and the event callback counts Blocked
        // events into blocks.
        blocker.start([rules] { return rules; },
                      [this](const AccessibilityBlockerEvent& event) {
                          if (event.kind == AccessibilityBlockerEvent::Kind::Blocked)
                              ++blocks;
                      });
    }
    // The engine is stopped before its members are destroyed.
    ~EngineOverBridge() { blocker.stop(); }

    // Wraps the bridge so that the test sees how long each of the engine's looks took.
    std::shared_ptr<TimingAutomation> host;
    AccessibilityBlocker blocker;
    int blocks = 0;
};

TEST_F(DevToolsBridgeTest, ASlowBrowserNeverHoldsUpTheEnginesTicks)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    // Each answer from the browser takes four poll intervals, so a tick that waited on it would
    // far exceed the 50 ms bound below.
    browser.answerDelayMs = 4 * AccessibilityBlocker::kPollIntervalMs;
    browser.targets = {page("slow.test")};
    startBrowserProcess(500, browser.port());

    EngineOverBridge engine(m_workspace, m_automation, {rule(QStringLiteral("blocked.test"))});
    // At least twelve looks within ten seconds, each well under 50 ms.
    EXPECT_TRUE(waitUntil([&] { return engine.host->executions >= 12; }, 10000));
    EXPECT_LT(engine.host->slowest, 50);
}

TEST_F(DevToolsBridgeTest, AnyAddressTheBrowserTakesIsReadAndReplaced)
{
    // The browser takes addresses of up to 2 MB.
    const QString start = QStringLiteral("https://www.blocked.test/?q=");
    const struct
    {
        const char* name;
        qsizetype length;
    } cases[] = {{"100 characters", 100}, {"25,000 characters", 25000}, {"2 MB", 2 * 1024 * 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevToolsBrowser browser;
        ASSERT_TRUE(browser.listen());
        Target tab = page("long");
        // Pads with 'a' so that the whole URL is exactly c.length characters; for example the
        // 28-character prefix plus 72 'a's gives 100.
        tab.url = start + QString(c.length - start.size(), u'a');
        browser.targets = {tab};
        startBrowserProcess(600, browser.port());

        // Without interception, the block has to come from the engine reading the long address and
        // then setting the tab's URL.
        EngineOverBridge engine(m_workspace, m_automation, {rule(QStringLiteral("blocked.test"))}, false);
        // Up to 15 s, to leave room for the 2 MB case.
        EXPECT_TRUE(waitUntil(
            [&] {
                return browser.navigations.value(QStringLiteral("long"))
                    .startsWith(QStringLiteral("data:text/html"));
            },
            15000));
        EXPECT_TRUE(waitUntil([&] { return engine.blocks >= 1; }));
    }
}

// Interception, as the browser reports it: a held request of any tab on the browser's own
// session, with the frame it is for.
class InterceptionTest : public DevToolsBridgeTest
{
protected:
    void SetUp() override
    {
        DevToolsBridgeTest::SetUp();
        ASSERT_TRUE(m_browser.listen());
        m_browser.targets = {page("tab-1")};
        startBrowserProcess(4242, m_browser.port());
        // The handler blocks any host ending in blocked.test, giving data:text/html,blocked as the
        // page to show. Every reported block is collected in m_reported.
        m_automation->setHandlers({[](const QString& url) -> std::optional<NavigationBlock> {
                                       if (!QUrl(url).host().endsWith(QStringLiteral("blocked.test")))
                                           return std::nullopt;
                                       return NavigationBlock{url, QUrl(url).host(),
                                                              QStringLiteral("blocked.test"),
                                                              QStringLiteral("data:text/html,blocked")};
                                   },
                                   [this](const NavigationBlock& block) {
                                       m_reported.append(block);
                                   }});
        m_automation->setWatchedSites({rule(QStringLiteral("blocked.test"))});
        ASSERT_TRUE(readOnceConnected(QStringLiteral("https://tab-1/")));
        // The last of what the bridge sends a tab it attaches to.
        ASSERT_TRUE(waitUntil([&] {
            return m_browser.commands.contains(QStringLiteral("Fetch.enable ")) &&
                   m_browser.commands.contains(QStringLiteral("Page.addScriptToEvaluateOnNewDocument tab-1"));
        }));
    }

    // Builds the event from four strings; the frameId decides which tab or child frame the held
    // request belongs to.
    void paused(const char* requestId, const char* url, const char* frameId, const char* resourceType)
    {
        m_browser.sendEvent(
            QStringLiteral("Fetch.requestPaused"),
            {{QStringLiteral("requestId"), QString::fromUtf8(requestId)},
             {QStringLiteral("frameId"), QString::fromUtf8(frameId)},
             {QStringLiteral("resourceType"), QString::fromUtf8(resourceType)},
             {QStringLiteral("request"), QJsonObject{{QStringLiteral("url"), QString::fromUtf8(url)}}}});
    }

    // The new target gets only its id in the fake's list. It is announced with an empty URL on
    // session session-<id>, waiting for the debugger until the bridge releases it.
    void openTab(const char* id)
    {
        Target opened;
        opened.id = QString::fromLatin1(id);
        m_browser.targets.append(opened);
        m_browser.sendEvent(
            QStringLiteral("Target.attachedToTarget"),
            {{QStringLiteral("sessionId"), QString(QStringLiteral("session-") + opened.id)},
             {QStringLiteral("waitingForDebugger"), true},
             {QStringLiteral("targetInfo"), QJsonObject{{QStringLiteral("targetId"), opened.id},
                                                        {QStringLiteral("type"), QStringLiteral("page")},
                                                        {QStringLiteral("url"), QString()}}}});
    }

    FakeDevToolsBrowser m_browser;
    QList<NavigationBlock> m_reported;
};

TEST_F(InterceptionTest, HoldsEveryTabsRequestsAtTheBrowserAndShowsTheBlockPageBeforeFailing)
{
    // Switched on once for the browser, never per tab; a new tab is let go at once.
    m_browser.commands.clear();
    openTab("tab-2");
    openTab("tab-3");
    // Page.enable for tab-3 shows that the bridge has set up the second new tab.
    ASSERT_TRUE(waitUntil([&] { return m_browser.commands.contains(QStringLiteral("Page.enable tab-3")); }));
    QTest::qWait(50);
    // No Fetch.enable names a tab: interception stays on the browser's own session.
    EXPECT_FALSE(m_browser.commands.join(u'\n').contains(QStringLiteral("Fetch.enable tab")));
    // tab-2 was released from its wait for the debugger.
    EXPECT_TRUE(m_browser.commands.contains(QStringLiteral("Runtime.runIfWaitingForDebugger tab-2")));
    // A child frame of tab-2.
    m_browser.sendEvent(QStringLiteral("Page.frameAttached"),
                        {{QStringLiteral("frameId"), QStringLiteral("frame-9")},
                         {QStringLiteral("parentFrameId"), QStringLiteral("tab-2")}},
                        QStringLiteral("session-tab-2"));

    // frame-9 is the child frame attached under tab-2 above, so blocking it navigates tab-2.
    // Prefetch and Image requests are only failed, with no block page and no report. Command
    // entries that end in a bare space name no tab.
    const struct
    {
        const char* name;
        const char* url;
        const char* frameId;
        const char* resourceType;
        QStringList commands;
        bool isReported;
    } cases[] = {
        {"an allowed document goes on",
         "https://allowed.test/",
         "tab-2",
         "Document",
         {QStringLiteral("Fetch.continueRequest ")},
         false},
        {"a blocked document in a new tab is replaced, then failed",
         "https://www.blocked.test/a",
         "tab-3",
         "Document",
         {QStringLiteral("Page.navigate tab-3"), QStringLiteral("Fetch.failRequest ")},
         true},
        {"a blocked document in a child frame: the frame is replaced",
         "https://www.blocked.test/frame",
         "frame-9",
         "Document",
         {QStringLiteral("Page.navigate tab-2"), QStringLiteral("Fetch.failRequest ")},
         true},
        {"a prefetch of a blocked host is only failed",
         "https://www.blocked.test/next",
         "tab-2",
         "Prefetch",
         {QStringLiteral("Fetch.failRequest ")},
         false},
        {"an image of a blocked host is only failed",
         "https://img.blocked.test/x.png",
         "tab-2",
         "Image",
         {QStringLiteral("Fetch.failRequest ")},
         false},
        {"a frame not known yet: failed, and caught when it reports the address",
         "https://www.blocked.test/unknown",
         "frame-unknown",
         "Document",
         {QStringLiteral("Fetch.failRequest ")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_browser.commands.clear();
        m_reported.clear();
        paused("r", c.url, c.frameId, c.resourceType);
        // Waits for as many commands as the case expects, then 50 ms more, so any extra command
        // would show in the comparison.
        ASSERT_TRUE(waitUntil([&] { return m_browser.commands.size() >= c.commands.size(); }));
        QTest::qWait(50);
        EXPECT_EQ(m_browser.commands, c.commands);
        EXPECT_EQ(m_reported.size(), c.isReported ? 1 : 0);
    }

    // The same navigation reported again by the tab is the same block.
    m_reported.clear();
    paused("r2", "https://www.blocked.test/b", "tab-3", "Document");
    ASSERT_TRUE(waitUntil([&] { return m_reported.size() == 1; }));
    // tab-3 now reports the very URL just blocked. During the 100 ms that follow, no second report
    // may appear.
    m_browser.sendEvent(
        QStringLiteral("Target.targetInfoChanged"),
        {{QStringLiteral("targetInfo"),
          QJsonObject{{QStringLiteral("targetId"), QStringLiteral("tab-3")},
                      {QStringLiteral("type"), QStringLiteral("page")},
                      {QStringLiteral("url"), QStringLiteral("https://www.blocked.test/b")}}}});
    QTest::qWait(100);
    EXPECT_EQ(m_reported.size(), 1);
}

TEST_F(InterceptionTest, ANavigationInterceptionCannotHoldIsSentAwayAsItStarts)
{
    m_browser.commands.clear();
    // As from a service worker's cache or the back/forward cache: no request is held.
    m_browser.sendEvent(QStringLiteral("Page.frameStartedNavigating"),
                        {{QStringLiteral("frameId"), QStringLiteral("tab-1")},
                         {QStringLiteral("url"), QStringLiteral("https://blocked.test/cached")},
                         {QStringLiteral("navigationType"), QStringLiteral("historyDifferentDocument")}},
                        QStringLiteral("session-tab-1"));
    // No request was held, so the block page can only come from the navigation-start event.
    ASSERT_TRUE(waitUntil([&] { return m_reported.size() == 1; }));
    EXPECT_EQ(m_browser.commands, QStringList{QStringLiteral("Page.navigate tab-1")});
    EXPECT_EQ(m_reported.first().url, QStringLiteral("https://blocked.test/cached"));

    // The same navigation held a moment later: one block page, and the request goes only once
    // the block page is under way, so the browser's error page for it never commits.
    m_browser.commands.clear();
    // Answers now take 100 ms, so the held request arrives while the block page navigation is
    // still unanswered.
    m_browser.answerDelayMs = 100;
    m_browser.sendEvent(QStringLiteral("Page.frameStartedNavigating"),
                        {{QStringLiteral("frameId"), QStringLiteral("tab-1")},
                         {QStringLiteral("url"), QStringLiteral("https://blocked.test/held")},
                         {QStringLiteral("navigationType"), QStringLiteral("differentDocument")}},
                        QStringLiteral("session-tab-1"));
    paused("r", "https://blocked.test/held", "tab-1", "Document");
    ASSERT_TRUE(waitUntil([&] { return m_browser.commands.size() >= 2; }));
    QTest::qWait(150);
    // Exactly these two commands in this order, with no second Page.navigate for the held request.
    EXPECT_EQ(m_browser.commands,
              (QStringList{QStringLiteral("Page.navigate tab-1"), QStringLiteral("Fetch.failRequest ")}));
    // Two reports in all, since m_reported was not cleared: one for the cached navigation and one
    // for the held one.
    EXPECT_EQ(m_reported.size(), 2);
}

TEST_F(InterceptionTest, ABlockPageAnotherProgramShowedFirstIsCountedThereOnly)
{
    // The agent and the application both watch the browser and send the same block page.
    const struct
    {
        const char* name;
        const char* url;
        bool commitsBeforeAnswering;
        // Another loader commits the same block page before this navigation is answered.
        bool isShownElsewhereFirst;
        int reported;
    } cases[] = {
        {"nothing else shows it", "https://blocked.test/one", false, false, 1},
        {"its own page commits before the answer", "https://blocked.test/two", true, false, 1},
        {"the other program's page committed first", "https://blocked.test/three", false, true, 0},
    };
    // Answers are delayed 100 ms, leaving time for a commit to arrive before the bridge hears
    // back.
    m_browser.answerDelayMs = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_reported.clear();
        m_browser.commands.clear();
        m_browser.commitsBeforeAnswering = c.commitsBeforeAnswering;
        m_browser.sendEvent(QStringLiteral("Page.frameStartedNavigating"),
                            {{QStringLiteral("frameId"), QStringLiteral("tab-1")},
                             {QStringLiteral("url"), QString::fromLatin1(c.url)},
                             {QStringLiteral("navigationType"), QStringLiteral("differentDocument")}},
                            QStringLiteral("session-tab-1"));
        ASSERT_TRUE(
            waitUntil([&] { return m_browser.commands.contains(QStringLiteral("Page.navigate tab-1")); }));
        // A frameNavigated for tab-1 with another loaderId and the block page's URL stands for the
        // other program's commit.
        if (c.isShownElsewhereFirst) {
            m_browser.sendEvent(
                QStringLiteral("Page.frameNavigated"),
                {{QStringLiteral("frame"),
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("tab-1")},
                              {QStringLiteral("loaderId"), QStringLiteral("elsewhere")},
                              {QStringLiteral("url"), QStringLiteral("data:text/html,blocked")}}}},
                QStringLiteral("session-tab-1"));
        }
        QTest::qWait(300);
        // 300 ms covers the 100 ms answer delay with room for a late report.
        EXPECT_EQ(m_reported.size(), c.reported);
    }
}

TEST_F(InterceptionTest, ANewlyBlockedHostLeavesNoPageOrCachedCopyBehind)
{
    // A tab on a site, a second tab elsewhere, and the site's service worker.
    openTab("tab-2");
    m_browser.sendEvent(
        QStringLiteral("Target.targetInfoChanged"),
        {{QStringLiteral("targetInfo"),
          QJsonObject{{QStringLiteral("targetId"), QStringLiteral("tab-2")},
                      {QStringLiteral("type"), QStringLiteral("page")},
                      {QStringLiteral("url"), QStringLiteral("https://news.later.test/story")}}}});
    const auto registration = [](const char* id, const char* scope) {
        return QJsonObject{{QStringLiteral("registrationId"), QString::fromLatin1(id)},
                           {QStringLiteral("scopeURL"), QString::fromLatin1(scope)},
                           {QStringLiteral("isDeleted"), false}};
    };
    // Two service worker registrations; only the news.later.test one falls under the host that is
    // watched later.
    m_browser.sendEvent(
        QStringLiteral("ServiceWorker.workerRegistrationUpdated"),
        {{QStringLiteral("registrations"), QJsonArray{registration("1", "https://news.later.test/"),
                                                      registration("2", "https://allowed.test/")}}},
        QStringLiteral("session-tab-1"));
    // The new tab's own set-up must be over before the commands are counted.
    ASSERT_TRUE(waitUntil([&] {
        return m_browser.commands.contains(QStringLiteral("Page.addScriptToEvaluateOnNewDocument tab-2"));
    }));
    QTest::qWait(50);

    // Nothing changes while the list blocks no new host.
    m_browser.commands.clear();
    // The same watched list is set again, with a handler that would also block later.test; nothing
    // may be sent until later.test itself is watched.
    m_automation->setWatchedSites({rule(QStringLiteral("blocked.test"))});
    m_automation->setHandlers(
        {[](const QString& url) -> std::optional<NavigationBlock> {
             const QString host = QUrl(url).host();
             if (!host.endsWith(QStringLiteral("blocked.test")) &&
                 !host.endsWith(QStringLiteral("later.test")))
                 return std::nullopt;
             return NavigationBlock{url, host, host, QStringLiteral("data:text/html,blocked")};
         },
         [this](const NavigationBlock& block) {
             m_reported.append(block);
         }});
    QTest::qWait(50);
    EXPECT_TRUE(m_browser.commands.isEmpty()) << m_browser.commands.join(u',').toStdString();

    // Watching later.test sends tab-2, which is on news.later.test, to the block page and
    // unregisters its service worker once through tab-1's session. tab-1, on another host, is left
    // alone.
    m_automation->setWatchedSites({rule(QStringLiteral("blocked.test")), rule(QStringLiteral("later.test"))});
    ASSERT_TRUE(waitUntil(
        [&] { return m_browser.commands.contains(QStringLiteral("ServiceWorker.unregister tab-1")); }));
    QTest::qWait(50);
    EXPECT_EQ(m_browser.navigations.value(QStringLiteral("tab-2")), QStringLiteral("data:text/html,blocked"));
    EXPECT_FALSE(m_browser.navigations.contains(QStringLiteral("tab-1")));
    EXPECT_EQ(m_browser.commands.count(QStringLiteral("ServiceWorker.unregister tab-1")), 1);
    const qsizetype navigated = m_browser.commands.indexOf(QStringLiteral("Page.navigate tab-2"));
    const qsizetype cleared =
        m_browser.commands.indexOf(QRegularExpression(QStringLiteral("Network.clearBrowserCache .*")));
    ASSERT_GE(navigated, 0);
    // The cache is cleared only after tab-2 has been sent to the block page.
    EXPECT_GT(cleared, navigated);
}

TEST_F(InterceptionTest, StaysOnWhenNothingIsWatched)
{
    // Switched off, the pages loaded meanwhile would not be held once a host is watched again.
    m_browser.commands.clear();
    // Emptying the watched list makes the bridge send Fetch.enable again rather than switch
    // interception off.
    m_automation->setWatchedSites({});
    ASSERT_TRUE(waitUntil([&] { return m_browser.commands.contains(QStringLiteral("Fetch.enable ")); }));
    m_automation->setWatchedSites({rule(QStringLiteral("blocked.test"))});
    // A second Fetch.enable follows once a site is watched again.
    ASSERT_TRUE(waitUntil([&] { return m_browser.commands.count(QStringLiteral("Fetch.enable ")) == 2; }));
    EXPECT_FALSE(m_browser.commands.join(u'\n').contains(QStringLiteral("Fetch.disable")));
}

// Before the real answer, the fake sends answers whose ids are not whole numbers in range: the id
// plus 0.5, ±1e300, or the id as text. The single answer taken must not be one carrying the stray
// key.
TEST(DevToolsConnection, TakesOnlyWholeIdsInRangeForAnswers)
{
    const struct
    {
        const char* name;
        std::function<QList<QJsonValue>(qint64 id)> stray;
    } cases[] = {
        {"a fraction of the command's id",
         [](qint64 id) {
             return QList<QJsonValue>{id + 0.5};
         }},
        {"far beyond any integer",
         [](qint64) {
             return QList<QJsonValue>{1e300, -1e300};
         }},
        {"the id as text",
         [](qint64 id) {
             return QList<QJsonValue>{QString::number(id)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevToolsBrowser browser;
        ASSERT_TRUE(browser.listen());
        browser.strayAnswerIds = c.stray;
        DevToolsConnection connection;
        bool isOpen = false;
        QObject::connect(&connection, &DevToolsConnection::opened, [&] { isOpen = true; });
        // Two seconds are allowed for opening.
        connection.open(DevToolsEndpoint{browser.port(), FakeDevToolsBrowser::kBrowserPath},
                        std::chrono::seconds(2));
        ASSERT_TRUE(waitUntil([&] { return isOpen; }));

        QList<Result<QJsonObject>> answers;
        connection.post(QStringLiteral("Browser.getVersion"), {}, {},
                        [&](const Result<QJsonObject>& answer) { answers.append(answer); });
        ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
        QTest::qWait(50);
        // Still exactly one answer after a further 50 ms, so the callback runs once.
        ASSERT_EQ(answers.size(), 1);
        ASSERT_TRUE(answers.first());
        EXPECT_FALSE(answers.first()->contains(QStringLiteral("stray")));
    }
}

TEST(LoopbackHttp, AnAnswerCutShortFailsWhenTheBrowserCloses)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    browser.targets = {page("a.test")};
    // The fake cuts its HTTP answer short and then closes the connection.
    browser.truncatesHttpAnswers = true;

    QObject context;
    std::optional<Result<QByteArray>> answer;
    QElapsedTimer elapsed;
    elapsed.start();
    LoopbackHttp::get(browser.port(), QStringLiteral("/json/list"), std::chrono::seconds(2), &context,
                      [&](const Result<QByteArray>& body) { answer = body; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The failure must come within 500 ms, well before the 2 s limit.
    EXPECT_LT(elapsed.elapsed(), 500);
    ASSERT_FALSE(*answer);
    EXPECT_THAT(answer->error().toStdString(), ::testing::HasSubstr("in the middle of its answer"));

    // Same fake sending whole answers: the same request now succeeds and its body lists a.test's
    // URL.
    browser.truncatesHttpAnswers = false;
    answer.reset();
    LoopbackHttp::get(browser.port(), QStringLiteral("/json/list"), std::chrono::seconds(2), &context,
                      [&](const Result<QByteArray>& body) { answer = body; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer) << answer->error().toStdString();
    EXPECT_TRUE(answer->value().contains("https://a.test/"));
}

TEST(LoopbackHttp, NothingIsCalledOnceTheContextIsGone)
{
    // A browser that takes the connection and never answers, as when it hangs.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    bool isCalled = false;
    auto context = std::make_unique<QObject>();
    LoopbackHttp::get(silent.serverPort(), QStringLiteral("/json/list"), std::chrono::seconds(5),
                      context.get(), [&](const Result<QByteArray>&) { isCalled = true; });
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    QTest::qWait(50);
    // The context is destroyed while the request still waits on a server that never answers; the
    // next 100 ms must pass without the callback running.
    context.reset();
    QTest::qWait(100);
    EXPECT_FALSE(isCalled);
}

} // namespace
