/*
 * Tests `UnreachableBrowserWatch`. While rules are in force, each `check` lists the running
 * applications and asks the routes whether each browser is reached or must start again. A browser
 * that stays unreached for ten seconds gets a notice. If closing is on, it is terminated ten
 * seconds after the notice, and only once. The fakes answer from plain lists and sets and record
 * notices and terminations. `run` advances a simulated clock by one second per `check`.
 */
#include "Engine/UnreachableBrowserWatch.h"
#include "RecordingNotifier.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

class ListedWorkspace : public Workspace
{
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    // Every listed application is offered to the watch as a browser to judge.
    QList<RunningApplication> runningApplications() override { return running; }
    bool openURL(const QString&) override { return false; }

    QList<RunningApplication> running;
};

class ListedRoute : public BrowserRoute
{
public:
    // A browser counts as reached only if its pid was put in `reached`.
    bool reaches(const RunningApplication& browser) override
    {
        return reached.contains(browser.processIdentifier);
    }
    bool needsRestart(const RunningApplication& browser) override
    {
        return restart.contains(browser.processIdentifier);
    }

    QSet<qint64> reached;
    QSet<qint64> restart;
};

RunningApplication browser(qint64 pid)
{
    // Every browser shares the same bundle id and name, so only the pid tells them apart.
    return RunningApplication{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), pid};
}

class UnreachableBrowserWatchTest : public ::testing::Test
{
protected:
    UnreachableBrowserWatchTest()
    {
        UnreachableBrowserWatch::Dependencies dependencies;
        dependencies.workspace = workspace;
        // The first route, with empty sets, never reaches anything. The later tests show that a
        // browser reached through `route` alone is still left alone.
        dependencies.routes = {std::make_shared<ListedRoute>(), route};
        dependencies.notifier = notifier;
        // Records the pid and reports success. The browser stays in the workspace list, so later
        // checks still see it.
        dependencies.terminate = [this](qint64 pid) {
            terminated.append(pid);
            return true;
        };
        watch = std::make_unique<UnreachableBrowserWatch>(std::move(dependencies));
    }

    // One pass a second for `seconds` seconds.
    void run(qint64 seconds, bool rulesInForce = true, bool closes = true)
    {
        for (qint64 i = 0; i < seconds; ++i) {
            // The first call of a run uses the current `nowMs`, so `run(10)` covers offsets 0 to 9
            // seconds.
            watch->check(nowMs, rulesInForce, closes);
            nowMs += 1000;
        }
    }

    std::shared_ptr<ListedWorkspace> workspace = std::make_shared<ListedWorkspace>();
    std::shared_ptr<ListedRoute> route = std::make_shared<ListedRoute>();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    QList<qint64> terminated;
    std::unique_ptr<UnreachableBrowserWatch> watch;
    qint64 nowMs = 5'000'000;
};

TEST_F(UnreachableBrowserWatchTest, TellsAfterTheGraceThenClosesAGraceLaterOnce)
{
    workspace->running = {browser(41)};
    // Checks at 0 to 9 seconds give nothing. The check at 10 seconds gives the notice.
    run(10);
    EXPECT_TRUE(notifier->notices.isEmpty()) << "a browser has ten seconds to be reached";
    run(1);
    ASSERT_EQ(notifier->notices.size(), 1);
    EXPECT_EQ(notifier->notices[0].summary, QStringLiteral("有浏览器无法拦截"));
    EXPECT_TRUE(notifier->notices[0].body.contains(QStringLiteral("Chromium")));
    EXPECT_TRUE(notifier->notices[0].body.contains(QStringLiteral("10 秒后关闭")));
    EXPECT_EQ(watch->unreachable(), QList<RunningApplication>{browser(41)});
    run(9);
    EXPECT_TRUE(terminated.isEmpty());
    // The check at 20 seconds, ten seconds after the notice, terminates pid 41.
    run(1);
    EXPECT_EQ(terminated, QList<qint64>{41});
    // Pid 41 is still listed after termination, yet it gets neither a second notice nor a second
    // termination.
    run(30);
    EXPECT_EQ(terminated, QList<qint64>{41});
    EXPECT_EQ(notifier->notices.size(), 1);
}

TEST_F(UnreachableBrowserWatchTest, LeavesReachedBrowsersAloneEvenWhenReachedLate)
{
    workspace->running = {browser(41), browser(42)};
    route->reached = {41};
    run(5);
    // Reached at the sixth second, before its ten-second grace ran out, so it is never reported.
    route->reached.insert(42);
    run(60);
    EXPECT_TRUE(notifier->notices.isEmpty());
    EXPECT_TRUE(terminated.isEmpty());
}

TEST_F(UnreachableBrowserWatchTest, WithoutClosingOnlyTells)
{
    workspace->running = {browser(41)};
    // With closing off, there is one notice without the closing phrase and no termination.
    run(60, true, false);
    ASSERT_EQ(notifier->notices.size(), 1);
    EXPECT_FALSE(notifier->notices[0].body.contains(QStringLiteral("关闭")));
    EXPECT_TRUE(terminated.isEmpty());

    // A lock begins: told again, then closed a grace later.
    run(10, true, true);
    EXPECT_EQ(notifier->notices.size(), 2);
    EXPECT_TRUE(notifier->notices[1].body.contains(QStringLiteral("10 秒后关闭")));
    EXPECT_TRUE(terminated.isEmpty());
    // This comes ten seconds after the first check with closing on, which is when the second
    // notice went out.
    run(1, true, true);
    EXPECT_EQ(terminated, QList<qint64>{41});
}

TEST_F(UnreachableBrowserWatchTest, WatchesNothingWhileNoRulesAreInForce)
{
    workspace->running = {browser(41)};
    run(60, false);
    EXPECT_TRUE(notifier->notices.isEmpty());
    // Rules coming into force give a running browser its grace from then on.
    run(10);
    EXPECT_TRUE(notifier->notices.isEmpty());
    run(1);
    EXPECT_EQ(notifier->notices.size(), 1);
}

TEST_F(UnreachableBrowserWatchTest, ABrowserStartedAgainUnreachedIsToldAndClosedAgain)
{
    workspace->running = {browser(41)};
    // Notice at 10 seconds and termination at 20. The check at 21 seconds does nothing more.
    run(22);
    workspace->running = {};
    run(3);
    workspace->running = {browser(57)};
    // Pid 57 first appears at 25 seconds. Its notice comes at 35 seconds and its termination at
    // 45, within these 22 checks.
    run(22);
    EXPECT_EQ(notifier->notices.size(), 2);
    EXPECT_EQ(terminated, (QList<qint64>{41, 57}));
}

} // namespace

TEST_F(UnreachableBrowserWatchTest, ABrowserThatMustStartAgainIsToldSoAndClosedThoughAnotherRouteReachesIt)
{
    // 41 has been reached for a minute when strict mode's policies are written after it started.
    workspace->running = {browser(41), browser(42)};
    route->reached = {41, 42};
    run(60);
    route->restart = {41};
    // The restart answer gives a notice at once, since 41 was first seen sixty seconds ago. Pid 42
    // is still reached and is not named.
    run(1);
    ASSERT_EQ(notifier->notices.size(), 1) << "its grace ran out long ago";
    EXPECT_TRUE(notifier->notices[0].body.contains(QStringLiteral("严格模式的限制写入前已启动")));
    EXPECT_TRUE(notifier->notices[0].body.contains(QStringLiteral("10 秒后关闭")));
    run(9);
    EXPECT_TRUE(terminated.isEmpty());
    run(1);
    EXPECT_EQ(terminated, QList<qint64>{41});

    // Started again, it comes under the policies: reached, and left alone.
    route->restart.clear();
    // Pid 43 replaces 41. Reached and not needing a restart, it gets no notice, and nothing more
    // is terminated.
    workspace->running = {browser(43), browser(42)};
    route->reached = {42, 43};
    run(60);
    EXPECT_EQ(terminated, QList<qint64>{41});
    EXPECT_EQ(notifier->notices.size(), 1);
}
