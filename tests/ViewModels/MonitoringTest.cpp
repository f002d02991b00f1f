/*
 * Checks the model's side of the accessibility blocker: start-up on load, which rules the blocker
 * receives, how blocked-page and debug events are printed and logged, throttling of the
 * missing-permission line, and the permission request. Printed lines are compared with the
 * fixture's captured lines. The activity log is read back through a second ActivityLogStore on the
 * same file, because its writes land later.
 */
#include "ModelFixture.h"

#include <QTest>

namespace {
const QString startedLine = QStringLiteral("[Tarnwall][accessibility] 辅助功能拦截器已启动\n");
const QString permissionLine = QStringLiteral("[Tarnwall][accessibility] 缺少辅助功能权限\n");

RunningApplication chrome()
{
    // A running browser with process id 4242; the fixture's route lists no reached ids.
    return RunningApplication{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 4242};
}
} // namespace

TEST_F(ModelTest, LoadTwiceStartsOneClockAndOneBlocker)
{
    storeSnapshot(enabledSnapshot());
    model->load();
    // A second load must not start another clock or blocker, so the started line appears once.
    model->load();

    EXPECT_EQ(lines, QStringList{startedLine});
    EXPECT_TRUE(model->hasStartedClock());
    EXPECT_TRUE(model->isClockRunning());
    EXPECT_TRUE(model->hasStartedAccessibilityBlocker());
    EXPECT_TRUE(model->accessibilityBlocker().isMonitoring());
}

TEST_F(ModelTest, NothingRunsBeforeLoad)
{
    // Construction alone starts nothing and prints nothing.
    EXPECT_FALSE(model->isClockRunning());
    EXPECT_FALSE(model->accessibilityBlocker().isMonitoring());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ModelTest, BlockerAsksTheModelForTheRulesInForce)
{
    workspace->running = {chrome()};
    loadedWith(BlockConfigurationSnapshot::sample());

    // The sample has blocking switched off, so the blocker sees no rules.
    model->accessibilityBlocker().tick();
    EXPECT_EQ(model->accessibilityBlocker().lastRulesSummary(), QString());

    model->toggleEnabled();
    model->accessibilityBlocker().tick();
    // Rules reach the blocker sorted by domain, not in stored order.
    EXPECT_EQ(model->accessibilityBlocker().lastRulesSummary(),
              QStringLiteral("reddit.com, x.com, youtube.com"));

    // A pause empties the rules again.
    model->pause(15);
    model->accessibilityBlocker().tick();
    EXPECT_EQ(model->accessibilityBlocker().lastRulesSummary(), QString());
}

TEST_F(ModelTest, BlockedPageIsPrintedAndRecorded)
{
    loadedWith(enabledSnapshot());
    const BlockConfigurationSnapshot before = model->snapshot();
    // Advancing to 42 s lets the entry's blockedAt be told apart from the load instant.
    clock->advanceSeconds(42);

    model->handleAccessibilityEvent(
        AccessibilityBlockerEvent::blocked(QStringLiteral("https://m.youtube.com/watch?v=1"),
                                           QStringLiteral("m.youtube.com"), QStringLiteral("youtube.com")));

    EXPECT_EQ(lines,
              QStringList{QStringLiteral("[Tarnwall][accessibility] 已跳转屏蔽页：https://m.youtube.com/"
                                         "watch?v=1，主机：m.youtube.com，规则：youtube.com\n")});
    const ActivityLogStore log(AppViewModel::kMaxActivityEntries, activityLogPath);
    // The log entry appears asynchronously, so the test polls for up to 5 s until exactly one
    // entry shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.entries() && log.entries().value().size() == 1; }, 5000));
    const BlockActivity entry = log.entries().value().at(0);
    EXPECT_EQ(entry.hostname, QStringLiteral("m.youtube.com"));
    EXPECT_EQ(entry.matchedDomain, QStringLiteral("youtube.com"));
    EXPECT_EQ(entry.presetName, std::nullopt);
    EXPECT_EQ(entry.blockedAt, at(42));
    // A blocked page is recorded in the log only; the configuration is neither changed nor saved.
    EXPECT_EQ(model->snapshot(), before);
    EXPECT_EQ(saveAttempts(), 0);
}

TEST_F(ModelTest, DebugEventChangesNothing)
{
    loadedWith(enabledSnapshot());
    const BlockConfigurationSnapshot before = model->snapshot();

    model->handleAccessibilityEvent(
        AccessibilityBlockerEvent::debug(QStringLiteral("[Chromium] 屏蔽未启用或规则为空")));

    // Debug events print no line.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(model->snapshot(), before);
    EXPECT_EQ(saveAttempts(), 0);
}

// The blocker reports a missing permission on every tick; the model prints it once per 10 s.

struct ThrottleCase
{
    const char* name;
    // Tick times in milliseconds after start; lineCount is the number of permission lines
    // expected.
    std::vector<qint64> eventsAtMs;
    int lineCount;
};

void PrintTo(const ThrottleCase& row, std::ostream* out)
{
    *out << row.name;
}

class PermissionThrottleTest : public ModelTest, public ::testing::WithParamInterface<ThrottleCase>
{};

TEST_P(PermissionThrottleTest, PrintsAtMostOneLinePerTenSeconds)
{
    const ThrottleCase& row = GetParam();
    accessibility->trusted = false;
    loadedWith(enabledSnapshot());

    for (const qint64 ms : row.eventsAtMs) {
        // set places each tick at its exact millisecond, so the 10 s boundary can be hit
        // precisely.
        clock->set(start.addMSecs(ms));
        model->accessibilityBlocker().tick();
    }

    EXPECT_EQ(lines, QStringList(row.lineCount, permissionLine));
}

// A line prints only when more than 10,000 ms have passed since the last printed one. So 0 and
// 10,000 give one line. For 0, 10,001, 20,001, 20,002 there are three lines: 20,001 is exactly
// 10,000 after 10,001, while 20,002 is past it.
INSTANTIATE_TEST_SUITE_P(
    Intervals, PermissionThrottleTest,
    ::testing::Values(ThrottleCase{"ExactlyTenSeconds", {0, 10'000}, 1},
                      ThrottleCase{"JustOverTenSeconds", {0, 10'001}, 2},
                      ThrottleCase{"ThirdAfterTheFirstLine", {0, 10'000, 10'001}, 2},
                      ThrottleCase{"FourTimesASecond", {0, 250, 500, 750, 1000, 9750, 10'000, 10'250}, 2},
                      ThrottleCase{"CountedFromTheLastLine", {0, 10'001, 20'001, 20'002}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, PermissionRequestPromptsOpensSettingsAndReportsTrust)
{
    loadedWith(enabledSnapshot());

    // In both trust states the request prompts and opens the settings pane, and the printed line
    // reports trust as it stands at the call.
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted);
        accessibility->trusted = trusted;
        lines.clear();
        model->requestAccessibilityPermission();
        EXPECT_EQ(lines,
                  QStringList{QStringLiteral("[Tarnwall][accessibility] 已请求辅助功能权限，当前授权状态：") +
                              (trusted ? QStringLiteral("true") : QStringLiteral("false")) + u'\n'});
    }
    EXPECT_EQ(accessibility->promptRequests, 2);
    EXPECT_EQ(workspace->openedURLs,
              QStringList(2, QStringLiteral("x-apple.systempreferences:com.apple.preference.security?"
                                            "Privacy_Accessibility")));
}

TEST_F(ModelTest, BlockedPageReportedJustBeforeTheModelGoesIsDropped)
{
    loadedWith(enabledSnapshot());
    model->handleAccessibilityEvent(AccessibilityBlockerEvent::blocked(
        QStringLiteral("https://x.com/"), QStringLiteral("x.com"), QStringLiteral("x.com")));

    // Destroying the model right after the event, then running pending events, checks that the
    // queued recording goes away with it; the log stays empty.
    model.reset();
    QCoreApplication::processEvents();

    const ActivityLogStore log(AppViewModel::kMaxActivityEntries, activityLogPath);
    ASSERT_TRUE(log.entries().ok());
    EXPECT_TRUE(log.entries().value().isEmpty());
}
