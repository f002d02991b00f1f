#include "FakeDevToolsBrowser.h"
#include "FakeProc.h"
#include "Platform/ScriptShapeHost.h"
#include "Platform/linux/DevToolsBrowserAutomation.h"
#include "Platform/linux/LinuxAccessibilityTree.h"
#include "TarnwallApp/Services/AccessibilityBlocker.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

const QString kChrome = QStringLiteral("com.google.Chrome");

QString readScript()
{
    return QStringLiteral("tell application id \"com.google.Chrome\"\n"
                          "    if (count of windows) = 0 then return \"\"\n"
                          "    return URL of active tab of front window\n"
                          "end tell");
}

QString setScript(const QString& url)
{
    return QStringLiteral("tell application id \"com.google.Chrome\"\n"
                          "    if (count of windows) = 0 then return false\n"
                          "    set URL of active tab of front window to \"") +
           url + QStringLiteral("\"\n    return true\nend tell");
}

class ListedWorkspace : public Workspace
{
public:
    QList<RunningApplication> applications;

    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    QList<RunningApplication> runningApplications() override { return applications; }
    bool openURL(const QString&) override { return false; }
};

// One browser process in a fake /proc, with its own profile folder, reachable through the
// bridge as the engine reaches it: scripts through a ScriptShapeHost.
class DevToolsBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = std::make_shared<ListedWorkspace>();
        m_automation = std::make_shared<DevToolsBrowserAutomation>(
            m_workspace, DevToolsEndpointLocator(m_proc.root(), m_profile.path()));
        m_host = std::make_unique<ScriptShapeHost>(m_automation);
    }

    // A browser process started with --remote-debugging-port=0 that announced `port`.
    void startBrowserProcess(qint64 pid, quint16 port)
    {
        QFile file(m_profile.path() + QStringLiteral("/DevToolsActivePort"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(port) + '\n' + FakeDevToolsBrowser::kBrowserPath.toLatin1());
        file.close();
        m_proc.write(
            {.pid = pid,
             .arguments = {"/usr/lib/chromium/chromium", "--user-data-dir=" + m_profile.path().toLocal8Bit(),
                           "--remote-debugging-port=0"}});
        m_workspace->applications = {RunningApplication{kChrome, QStringLiteral("Chromium"), pid}};
    }

    ScriptResult run(const QString& source)
    {
        const auto script = m_host->createScript(source);
        EXPECT_TRUE(script) << source.toStdString();
        return script ? m_host->execute(*script) : ScriptResult::failure(QStringLiteral("not a script"));
    }

    FakeProc m_proc;
    QTemporaryDir m_profile;
    std::shared_ptr<ListedWorkspace> m_workspace;
    std::shared_ptr<DevToolsBrowserAutomation> m_automation;
    std::unique_ptr<ScriptShapeHost> m_host;
};

using Target = FakeDevToolsBrowser::Target;

TEST_F(DevToolsBridgeTest, ReadsAndSetsTheActiveTabOfTheFrontWindow)
{
    const auto ui = [](const char* id) {
        return Target{QString::fromLatin1(id), QStringLiteral("browser_ui"),
                      QStringLiteral("chrome://omnibox-popup.top-chrome/"), QStringLiteral("visible"), true};
    };
    const auto page = [](const char* id, const char* visibility, bool focus, bool unresponsive = false) {
        return Target{QString::fromLatin1(id),
                      QStringLiteral("page"),
                      QStringLiteral("https://") + QLatin1String(id) + u'/',
                      QString::fromLatin1(visibility),
                      focus,
                      unresponsive};
    };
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
        {"no focus (address bar, or another application in front): the first visible tab",
         {page("a.test", "hidden", false), page("b.test", "visible", false),
          page("c.test", "visible", false)},
         "b.test",
         2},
        {"every window minimised: the most recently activated tab",
         {page("a.test", "hidden", false), page("b.test", "hidden", false)},
         "a.test",
         1},
        {"a tab that does not answer is passed over",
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
        startBrowserProcess(100, browser.port());

        const Result<int> windows = m_automation->windowCount(kChrome);
        ASSERT_TRUE(windows) << windows.error().toStdString();
        EXPECT_EQ(windows.value(), c.windows);
        QElapsedTimer elapsed;
        elapsed.start();
        const ScriptResult read = run(readScript());
        ASSERT_TRUE(read.succeeded) << read.errorDescription.toStdString();
        EXPECT_LT(elapsed.elapsed(), 1000);
        const QString expected =
            c.activeTab ? QStringLiteral("https://") + QLatin1String(c.activeTab) + u'/' : QString();
        EXPECT_EQ(read.stringValue, expected);

        const ScriptResult set =
            run(setScript(QStringLiteral("data:text/html;charset=utf-8,%3Cp%3Eblocked")));
        ASSERT_TRUE(set.succeeded) << set.errorDescription.toStdString();
        EXPECT_EQ(set.booleanValue, c.activeTab != nullptr);
        if (c.activeTab) {
            EXPECT_EQ(
                browser.navigations,
                (QHash<QString, QString>{{QString::fromLatin1(c.activeTab),
                                          QStringLiteral("data:text/html;charset=utf-8,%3Cp%3Eblocked")}}));
        } else {
            EXPECT_TRUE(browser.navigations.isEmpty());
        }
        // One connection, kept from script to script.
        EXPECT_EQ(browser.webSocketConnections, 1);
    }
}

TEST_F(DevToolsBridgeTest, ExplainsABrowserItCannotReach)
{
    const auto failure = [this] {
        const ScriptResult result = run(readScript());
        EXPECT_FALSE(result.succeeded);
        return result.errorDescription.toStdString();
    };
    EXPECT_THAT(failure(), ::testing::HasSubstr("not running"));

    m_proc.write({.pid = 200, .arguments = {"/usr/lib/chromium/chromium"}});
    m_workspace->applications = {RunningApplication{kChrome, QStringLiteral("Chromium"), 200}};
    EXPECT_THAT(failure(),
                ::testing::HasSubstr("Chromium (process 200): started without --remote-debugging-port"));

    // Announced, but nothing listens there any more.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    startBrowserProcess(201, port);
    EXPECT_THAT(failure(), ::testing::HasSubstr("cannot connect"));
}

TEST_F(DevToolsBridgeTest, AnEndpointThatNeverAnswersCostsTheTimeLimitAndNoMore)
{
    // Accepts connections and reads nothing, like a browser that hangs.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    startBrowserProcess(300, silent.serverPort());

    // The rest of the program keeps running meanwhile.
    int otherTimerFirings = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, &other, [&] { ++otherTimerFirings; });
    other.start(100);

    QElapsedTimer elapsed;
    elapsed.start();
    const ScriptResult result = run(readScript());
    const qint64 took = elapsed.elapsed();
    EXPECT_FALSE(result.succeeded);
    EXPECT_THAT(result.errorDescription.toStdString(), ::testing::HasSubstr("time limit"));
    EXPECT_GE(took, DevToolsBrowserAutomation::kScriptTimeLimit.count() - 50);
    EXPECT_LT(took, DevToolsBrowserAutomation::kScriptTimeLimit.count() + 500);
    EXPECT_GE(otherTimerFirings, 10);
}

TEST_F(DevToolsBridgeTest, SettingTheAddressWaitsUntilTheTabShowsIt)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    browser.targets = {Target{QStringLiteral("t1"), QStringLiteral("page"),
                              QStringLiteral("https://blocked.test/"), QStringLiteral("visible"), true}};
    startBrowserProcess(350, browser.port());

    // Done only once the next look would see the new address.
    ASSERT_TRUE(run(setScript(QStringLiteral("data:text/html,first"))).succeeded);
    EXPECT_EQ(run(readScript()).stringValue, QStringLiteral("data:text/html,first"));

    // A tab that never gets there (a page holding on to it) is the script's error, in time.
    browser.commitsNavigations = false;
    QElapsedTimer elapsed;
    elapsed.start();
    const ScriptResult stuck = run(setScript(QStringLiteral("data:text/html,second")));
    EXPECT_FALSE(stuck.succeeded);
    EXPECT_THAT(stuck.errorDescription.toStdString(), ::testing::HasSubstr("time limit"));
    EXPECT_LT(elapsed.elapsed(), DevToolsBrowserAutomation::kScriptTimeLimit.count() + 500);
}

TEST_F(DevToolsBridgeTest, ReconnectsWhenTheBrowserComesBack)
{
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
        first->targets = {Target{QStringLiteral("t1"), QStringLiteral("page"),
                                 QStringLiteral("https://first.test/"), QStringLiteral("visible"), true}};
        startBrowserProcess(400, first->port());
        EXPECT_EQ(run(readScript()).stringValue, QStringLiteral("https://first.test/"));

        first->stop();
        const ScriptResult whileDown = run(readScript());
        EXPECT_FALSE(whileDown.succeeded);

        FakeDevToolsBrowser second;
        ASSERT_TRUE(second.listen());
        second.targets = {Target{QStringLiteral("t2"), QStringLiteral("page"),
                                 QStringLiteral("https://second.test/"), QStringLiteral("visible"), true}};
        if (c.restartedPid != 400)
            m_proc.remove(400);
        startBrowserProcess(c.restartedPid, second.port());
        const ScriptResult again = run(readScript());
        ASSERT_TRUE(again.succeeded) << again.errorDescription.toStdString();
        EXPECT_EQ(again.stringValue, QStringLiteral("https://second.test/"));
        EXPECT_TRUE(run(setScript(QStringLiteral("data:text/html,x"))).succeeded);
        EXPECT_EQ(second.navigations.value(QStringLiteral("t2")), QStringLiteral("data:text/html,x"));
    }
}

// The bridge waits for the browser inside a tick; the engine's next tick must not start inside
// that wait, even when the browser is slower than the poll period.
class NestingCheckingHost : public ScriptHost
{
public:
    explicit NestingCheckingHost(std::shared_ptr<ScriptHost> inner) : m_inner(std::move(inner)) {}

    std::optional<Script> createScript(const QString& source) override
    {
        return m_inner->createScript(source);
    }
    ScriptResult execute(const Script& script) override
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++executions;
        ScriptResult result = m_inner->execute(script);
        --depth;
        return result;
    }

    int depth = 0;
    int maxDepth = 0;
    int executions = 0;

private:
    std::shared_ptr<ScriptHost> m_inner;
};

TEST_F(DevToolsBridgeTest, ASlowBrowserNeverOverlapsTheEnginesTicks)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    browser.answerDelayMs = 2 * AccessibilityBlocker::kPollIntervalMs;
    browser.targets = {Target{QStringLiteral("t1"), QStringLiteral("page"),
                              QStringLiteral("https://slow.test/"), QStringLiteral("visible"), true}};
    startBrowserProcess(500, browser.port());

    auto host = std::make_shared<NestingCheckingHost>(std::make_shared<ScriptShapeHost>(m_automation));
    AccessibilityBlocker blocker(
        BlockerPlatform{m_workspace, std::make_shared<LinuxAccessibilityTree>(), host});
    int rulesAsked = 0;
    BlockedSite rule;
    rule.domain = QStringLiteral("blocked.test");
    blocker.start(
        [&] {
            ++rulesAsked;
            return QList<BlockedSite>{rule};
        },
        [](const AccessibilityBlockerEvent&) {});
    EXPECT_TRUE(waitUntil([&] { return host->executions >= 4; }, 10000));
    blocker.stop();
    EXPECT_GE(rulesAsked, 2);
    EXPECT_EQ(host->maxDepth, 1);
}

TEST_F(DevToolsBridgeTest, HoldsEachNewTabUntilItsInterceptionIsOnAndShowsTheBlockPageBeforeFailing)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    browser.targets = {Target{QStringLiteral("tab-1"), QStringLiteral("page"),
                              QStringLiteral("https://start.test/"), QStringLiteral("visible"), true}};
    startBrowserProcess(4242, browser.port());
    QList<NavigationBlock> reported;
    m_automation->setHandlers({[](const QString& url) -> std::optional<NavigationBlock> {
                                   if (!url.contains(QStringLiteral("blocked.test")))
                                       return std::nullopt;
                                   return NavigationBlock{url, QStringLiteral("www.blocked.test"),
                                                          QStringLiteral("blocked.test"),
                                                          QStringLiteral("data:text/html,blocked")};
                               },
                               [&reported](const NavigationBlock& block) {
                                   reported.append(block);
                               }});
    m_automation->setWatchedSites(
        {BlockedSite{QUuid::createUuid(), QStringLiteral("blocked.test"), true, {}}});
    ASSERT_TRUE(m_automation->windowCount(kChrome));
    ASSERT_TRUE(
        waitUntil([&] { return browser.commands.contains(QStringLiteral("Target.setAutoAttach ")); }));

    // A new tab waits at its start until interception is on in it.
    Target opened;
    opened.id = QStringLiteral("tab-2");
    browser.targets.append(opened);
    browser.commands.clear();
    browser.sendEvent(
        QStringLiteral("Target.attachedToTarget"),
        {{QStringLiteral("sessionId"), QStringLiteral("session-tab-2")},
         {QStringLiteral("waitingForDebugger"), true},
         {QStringLiteral("targetInfo"), QJsonObject{{QStringLiteral("targetId"), QStringLiteral("tab-2")},
                                                    {QStringLiteral("type"), QStringLiteral("page")},
                                                    {QStringLiteral("url"), QString()}}}});
    ASSERT_TRUE(waitUntil([&] { return browser.commands.contains(QStringLiteral("Page.enable tab-2")); }));
    EXPECT_EQ(browser.commands, QStringList({QStringLiteral("Fetch.enable tab-2"),
                                             QStringLiteral("Runtime.runIfWaitingForDebugger tab-2"),
                                             QStringLiteral("Page.enable tab-2")}));

    // An allowed document goes on at once; a blocked one is replaced before it is failed.
    browser.commands.clear();
    const auto paused = [&](const char* requestId, const char* url) {
        browser.sendEvent(
            QStringLiteral("Fetch.requestPaused"),
            {{QStringLiteral("requestId"), QString::fromUtf8(requestId)},
             {QStringLiteral("frameId"), QStringLiteral("tab-2")},
             {QStringLiteral("resourceType"), QStringLiteral("Document")},
             {QStringLiteral("request"), QJsonObject{{QStringLiteral("url"), QString::fromUtf8(url)}}}},
            QStringLiteral("session-tab-2"));
    };
    paused("r1", "https://allowed.test/");
    paused("r2", "https://www.blocked.test/a");
    ASSERT_TRUE(
        waitUntil([&] { return browser.commands.contains(QStringLiteral("Fetch.failRequest tab-2")); }));
    EXPECT_EQ(browser.commands, QStringList({QStringLiteral("Fetch.continueRequest tab-2"),
                                             QStringLiteral("Page.navigate tab-2"),
                                             QStringLiteral("Fetch.failRequest tab-2")}));
    EXPECT_EQ(browser.navigations.value(QStringLiteral("tab-2")), QStringLiteral("data:text/html,blocked"));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.first().url, QStringLiteral("https://www.blocked.test/a"));

    // The same navigation reported again by the tab is the same block.
    browser.sendEvent(QStringLiteral("Target.targetInfoChanged"),
                      {{QStringLiteral("targetInfo"),
                        QJsonObject{{QStringLiteral("targetId"), QStringLiteral("tab-2")},
                                    {QStringLiteral("type"), QStringLiteral("page")},
                                    {QStringLiteral("url"), QStringLiteral("https://www.blocked.test/a")}}}});
    QTest::qWait(100);
    EXPECT_EQ(reported.size(), 1);

    // Anything else held at its start is only let go.
    browser.commands.clear();
    browser.sendEvent(
        QStringLiteral("Target.attachedToTarget"),
        {{QStringLiteral("sessionId"), QStringLiteral("session-worker-1")},
         {QStringLiteral("waitingForDebugger"), true},
         {QStringLiteral("targetInfo"),
          QJsonObject{{QStringLiteral("targetId"), QStringLiteral("worker-1")},
                      {QStringLiteral("type"), QStringLiteral("service_worker")},
                      {QStringLiteral("url"), QStringLiteral("https://www.blocked.test/sw.js")}}}});
    ASSERT_TRUE(waitUntil([&] { return !browser.commands.isEmpty(); }));
    QTest::qWait(50);
    EXPECT_EQ(browser.commands, QStringList{QStringLiteral("Runtime.runIfWaitingForDebugger worker-1")});
}

TEST_F(DevToolsBridgeTest, ADroppedConnectionIsMadeAgainAtOnceWithoutWaitingForALook)
{
    FakeDevToolsBrowser browser;
    ASSERT_TRUE(browser.listen());
    browser.targets = {Target{QStringLiteral("tab-1"), QStringLiteral("page"),
                              QStringLiteral("https://start.test/"), QStringLiteral("visible"), true}};
    startBrowserProcess(4243, browser.port());
    ASSERT_TRUE(m_automation->windowCount(kChrome));
    ASSERT_EQ(browser.webSocketConnections, 1);

    // While nobody holds the browser's navigations it lets them all through.
    browser.commands.clear();
    browser.dropConnections();
    ASSERT_TRUE(
        waitUntil([&] { return browser.commands.contains(QStringLiteral("Target.setAutoAttach ")); }, 2000));
    EXPECT_EQ(browser.webSocketConnections, 2);
}

} // namespace
