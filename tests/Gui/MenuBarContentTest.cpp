/*
 * Tests what MenuBarContent shows and which of its actions ask for the password, using the
 * fixture's model and scripted password prompt. Each test loads a snapshot with loadedWith and
 * gets the menu from menu(), which builds it on first use. It then triggers actions, calls
 * settle() so queued work runs, and calls tick() to move the fixture clock. Moving the clock is
 * how schedules, duration locks, pauses and the reachability grace period come into force or end.
 * Assertions check both the model's snapshot and each action's text, enabled state and visibility.
 */
#include "TarnwallApp/App/MenuBarContent.h"
#include "TarnwallApp/App/OpenDoorsWatch.h"
#include "Shared/BrowserCatalog.h"
#include "GuiFixture.h"

#include <QSignalSpy>

#include <memory>

class MenuBarContentTest : public GuiTest
{
protected:
    // Builds the menu on the first call and returns the same instance after that. Tests call
    // loadedWith before they first call menu(), so the menu starts from the loaded model.
    MenuBarContent& menu()
    {
        if (!m_menu)
            m_menu = std::make_unique<MenuBarContent>(*model, prompt);
        return *m_menu;
    }

    // Collects the text of each action in the order given and ignores visibility, so a hidden
    // action still adds its text to the result.
    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList result;
        for (const QAction* action : actions)
            result << action->text();
        return result;
    }

    // Starts from the enabled snapshot and replaces its sites with one entry per domain, in the
    // order given. Each entry gets a fresh id, the flag set to true and the same fixed time. The
    // input order is kept on purpose, so tests can show that the menu sorts the sites itself.
    static BlockConfigurationSnapshot withSites(const QStringList& domains)
    {
        BlockConfigurationSnapshot snapshot = enabledSnapshot();
        snapshot.sites.clear();
        for (const QString& domain : domains)
            snapshot.sites.append(
                BlockedSite{QUuid::createUuid(), domain, true, utc("2026-01-01T00:00:00Z")});
        return snapshot;
    }

private:
    std::unique_ptr<MenuBarContent> m_menu;
};

TEST_F(MenuBarContentTest, ItemsInOrder)
{
    loadedWith(enabledSnapshot());
    // Records separators as a dash and skips hidden actions, so the expected list holds only what
    // a user would see. The enabled snapshot's three domains appear sorted between the second and
    // third dividers.
    QStringList shown;
    for (const QAction* action : menu().actions()) {
        if (action->isSeparator())
            shown << QStringLiteral("—");
        else if (action->isVisible())
            shown << action->text();
    }
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("屏蔽已开启"), QStringLiteral("辅助功能模式下当前监控 3 个域名"),
                           QStringLiteral("—"), QStringLiteral("关闭屏蔽"), QStringLiteral("暂停 15 分钟"),
                           QStringLiteral("—"), QStringLiteral("reddit.com"), QStringLiteral("x.com"),
                           QStringLiteral("youtube.com"), QStringLiteral("—"),
                           QStringLiteral("打开 Tarnwall"), QStringLiteral("退出 Tarnwall")}));
    // The two status lines are visible but disabled, so they read as labels, while the switch and
    // pause stay clickable.
    EXPECT_FALSE(menu().statusTitleAction()->isEnabled());
    EXPECT_FALSE(menu().statusSubtitleAction()->isEnabled());
    EXPECT_TRUE(menu().toggleAction()->isEnabled());
    EXPECT_TRUE(menu().pauseAction()->isEnabled());
    EXPECT_GE(menu().minimumWidth(), 280);
}

TEST_F(MenuBarContentTest, OnlyTheFirstFiveRulesAreListed)
{
    loadedWith(withSites({QStringLiteral("g.com"), QStringLiteral("a.com"), QStringLiteral("f.com"),
                          QStringLiteral("c.com"), QStringLiteral("e.com"), QStringLiteral("b.com"),
                          QStringLiteral("d.com")}));
    // The seven domains are stored out of order. The menu sorts them and keeps the first five, so
    // f.com and g.com are left out.
    EXPECT_EQ(texts(menu().visibleRuleActions()),
              (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com"),
                           QStringLiteral("d.com"), QStringLiteral("e.com")}));

    // Switched off, no rule is in force and nothing follows the divider.
    model->stopDurationLock();
    EXPECT_TRUE(menu().visibleRuleActions().isEmpty());
    // Once blocking has stopped, the status title and the switch's text change to their off
    // wording.
    EXPECT_EQ(menu().statusTitleAction()->text(), QStringLiteral("屏蔽已关闭"));
    EXPECT_EQ(menu().toggleAction()->text(), QStringLiteral("开启屏蔽"));
}

TEST_F(MenuBarContentTest, SwitchingOnNeverAsksForThePassword)
{
    // Sets a password so that a prompt could be raised; the test then checks that switching on
    // raises none.
    ASSERT_TRUE(passwordStore.setPassword(QStringLiteral("secret")));
    loadedWith(BlockConfigurationSnapshot::sample());
    EXPECT_EQ(menu().toggleAction()->text(), QStringLiteral("开启屏蔽"));

    // settle() lets the toggle finish before the snapshot and the switch text are read.
    menu().toggleAction()->trigger();
    settle();

    EXPECT_TRUE(prompt.requests().isEmpty());
    EXPECT_TRUE(model->snapshot().activation.isEnabled);
    EXPECT_EQ(menu().toggleAction()->text(), QStringLiteral("关闭屏蔽"));
}

TEST_F(MenuBarContentTest, SwitchingOffGoesThroughThePassword)
{
    loadedWith(enabledSnapshot());
    // The first attempt is refused and blocking stays on; the second is granted and turns it off.
    // Both attempts are recorded as requests, and the second one's title and message are checked.
    prompt.answerNext(false);
    menu().toggleAction()->trigger();
    settle();
    EXPECT_TRUE(model->snapshot().activation.isEnabled);

    prompt.answerNext(true);
    menu().toggleAction()->trigger();
    settle();
    EXPECT_FALSE(model->snapshot().activation.isEnabled);

    ASSERT_EQ(prompt.requests().size(), 2);
    EXPECT_EQ(prompt.requests()[1].title, QStringLiteral("关闭屏蔽"));
    EXPECT_EQ(prompt.requests()[1].message, QStringLiteral("请输入设置密码以关闭屏蔽。"));
}

TEST_F(MenuBarContentTest, PauseAsksAndPausesFifteenMinutes)
{
    loadedWith(enabledSnapshot());
    prompt.answerNext(false);
    menu().pauseAction()->trigger();
    settle();
    EXPECT_FALSE(model->snapshot().activation.pausedUntil.has_value());

    prompt.answerNext(true);
    menu().pauseAction()->trigger();
    settle();
    // at(15 * 60) is the fixture's start time plus 900 s. The subtitle reads 10:15, so the
    // fixture's start time shows as 10:00 local.
    EXPECT_EQ(model->snapshot().activation.pausedUntil, at(15 * 60));
    EXPECT_EQ(menu().statusSubtitleAction()->text(), QStringLiteral("已暂停至 10:15"));
    // While blocking is paused no rule is in force, so the rule list is empty.
    EXPECT_TRUE(menu().visibleRuleActions().isEmpty());
    ASSERT_EQ(prompt.requests().size(), 2);
    EXPECT_EQ(prompt.requests()[1].title, QStringLiteral("暂停屏蔽"));
    EXPECT_EQ(prompt.requests()[1].message, QStringLiteral("请输入设置密码以暂停屏蔽。"));
}

TEST_F(MenuBarContentTest, ScheduleInForceDisablesOnlyTheSwitch)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    // The window runs from minute 540 to minute 1080, that is 9:00 to 18:00. It covers the 10:00
    // start, so the schedule is in force as soon as the snapshot loads; eight hours of ticking
    // then reach its end.
    snapshot.schedules = {dailyWindow("每日锁定", 9 * 60, 18 * 60)};
    loadedWith(snapshot);

    // The schedule disables only the switch; pause stays available.
    EXPECT_FALSE(menu().toggleAction()->isEnabled());
    EXPECT_EQ(menu().toggleAction()->toolTip(),
              QStringLiteral("计划锁定中，请在主窗口的计划页关闭或调整计划"));
    EXPECT_TRUE(menu().pauseAction()->isEnabled());
    EXPECT_EQ(menu().statusSubtitleAction()->text(), QStringLiteral("计划锁定中：每日锁定，至 18:00"));

    // The menu follows the clock: at 18:00 the schedule has ended.
    tick(8 * 3600);
    EXPECT_TRUE(menu().toggleAction()->isEnabled());
    EXPECT_NE(menu().toggleAction()->toolTip(),
              QStringLiteral("计划锁定中，请在主窗口的计划页关闭或调整计划"));
}

TEST_F(MenuBarContentTest, DurationLockDisablesTheSwitchUntilItEnds)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    // The lock ends one hour after the start. tick(3600) later reaches exactly that moment and the
    // switch becomes enabled again, so the lock is over at its end time, not one tick after it.
    snapshot.activation.lockedUntil = at(3600);
    loadedWith(snapshot);

    EXPECT_FALSE(menu().toggleAction()->isEnabled());
    EXPECT_EQ(menu().toggleAction()->toolTip(), QStringLiteral("锁定中，请在主窗口取消锁定"));
    EXPECT_TRUE(menu().pauseAction()->isEnabled());

    tick(3600);
    EXPECT_TRUE(menu().toggleAction()->isEnabled());
    EXPECT_NE(menu().toggleAction()->toolTip(), QStringLiteral("锁定中，请在主窗口取消锁定"));
}

TEST_F(MenuBarContentTest, NamesTheBrowsersThatCannotBeReachedWhileRulesAreInForce)
{
    // Three running applications: pid 42 is marked as reached, and pids 41 and 43 share one id and
    // one name. The expected warning names them once, so the two unreached entries collapse into a
    // single name.
    workspace->running = {
        RunningApplication{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 41},
        RunningApplication{QStringLiteral("com.brave.Browser"), QStringLiteral("Brave Browser"), 42},
        RunningApplication{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 43}};
    route->reached = {42};
    loadedWith(enabledSnapshot());
    menu();
    // Calling menu() before ticking makes the menu exist from the start time. Five seconds is
    // inside the ten-second grace period, so no warning shows yet; at fifteen seconds it does.
    tick(5);
    EXPECT_FALSE(menu().unreachableBrowsersAction()->isVisible())
        << "a browser has ten seconds to be reached";
    tick(10);
    EXPECT_TRUE(menu().unreachableBrowsersAction()->isVisible());
    EXPECT_EQ(menu().unreachableBrowsersAction()->text(), QStringLiteral("无法拦截：Chromium"));

    // Switching blocking off leaves no rules in force, and one tick is enough for the warning to
    // hide.
    model->toggleEnabled();
    tick(1);
    EXPECT_FALSE(menu().unreachableBrowsersAction()->isVisible()) << "nothing to block, nothing to warn of";
}

TEST_F(MenuBarContentTest, WindowAndQuitItemsAreSignalled)
{
    loadedWith(enabledSnapshot());
    // Each QSignalSpy counts emissions of one signal; triggering each action must emit its signal
    // exactly once.
    QSignalSpy open(&menu(), &MenuBarContent::openWindowRequested);
    QSignalSpy quit(&menu(), &MenuBarContent::quitRequested);
    menu().openWindowAction()->trigger();
    menu().quitAction()->trigger();
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

TEST_F(MenuBarContentTest, DuringALockTheWaysPastTheExtensionAreNamedUnlessStrictModeHolds)
{
    // Both browser states connect through the extension. The first does not allow private windows
    // and the second does. The expected lines name only the first state's browser, once for
    // private windows and once for guest windows.
    BrowserState chromium;
    chromium.browser = *BrowserCatalog::find(QStringLiteral("chromium"));
    chromium.connection = BrowserState::Connection::ThroughExtension;
    chromium.privateWindowsAllowed = false;
    BrowserState firefox;
    firefox.browser = *BrowserCatalog::find(QStringLiteral("firefox-esr"));
    firefox.connection = BrowserState::Connection::ThroughExtension;
    firefox.privateWindowsAllowed = true;
    // looks counts calls to the provider, which shows that the watch looks only while a lock runs.
    int looks = 0;
    OpenDoorsWatch watch(*model, [&] {
        ++looks;
        return QList<BrowserState>{chromium, firefox};
    });
    // This connection feeds the watch's lines into the menu, so the menu's open-door actions
    // follow watch.lines().
    QObject::connect(&watch, &OpenDoorsWatch::linesChanged, &menu(), &MenuBarContent::setOpenDoorsLines);

    loadedWith(enabledSnapshot());
    // A minute with no lock running must not call the provider even once.
    tick(60);
    EXPECT_EQ(looks, 0) << "outside a lock nothing is looked at";
    EXPECT_TRUE(texts(menu().openDoorsActions()).join(QString()).isEmpty());

    BlockConfigurationSnapshot locked = enabledSnapshot();
    locked.activation.lockedUntil = at(3600);
    loadedWith(locked);
    // A single tick after the locked snapshot loads is enough for the watch to look and pass its
    // lines to the menu.
    tick(1);
    const QStringList named{QStringLiteral("无痕窗口未拦截：Chromium"), QStringLiteral("访客窗口未拦截：Chromium")};
    EXPECT_EQ(watch.lines(), named);
    EXPECT_EQ(texts(menu().openDoorsActions()), named);
    EXPECT_TRUE(menu().openDoorsActions().at(1)->isVisible());

    // Strict mode's policies close every one of them.
    watch.setStrictModeHolding(true);
    EXPECT_TRUE(watch.lines().isEmpty());
    // With strict mode holding there are no lines, yet at(0) still exists and is hidden. The menu
    // therefore hides its open-door actions rather than removing them.
    EXPECT_FALSE(menu().openDoorsActions().at(0)->isVisible());
    watch.setStrictModeHolding(false);
    EXPECT_EQ(watch.lines(), named);

    // The lock ends at 3600 s. The watch then clears its lines, and the count staying unchanged
    // over two more minutes shows it has stopped looking.
    tick(3600);
    EXPECT_TRUE(watch.lines().isEmpty()) << "the lock ended";
    const int looksAtTheEnd = looks;
    tick(120);
    EXPECT_EQ(looks, looksAtTheEnd);
}
