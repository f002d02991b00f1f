/*
 * Tests the application's lifecycle. A TarnwallApp is built once per test from Services wired to
 * the fixture's clock, calendar, configuration store and activity log, with stub automation,
 * in-memory defaults and a prompt that forwards to the fixture's scripted one. The installAgent
 * and quit callbacks only count calls. The tests cover the start order, closing and reopening, the
 * window's minimum size, the quit guard with and without blocking, the tray icon, the
 * single-instance lock, and the status strip used without a tray. A last test checks that the
 * settings sheet's agent status follows the agentStatus member.
 */
#include "GuiFixture.h"
#include "TarnwallApp/App/AppDelegate.h"
#include "TarnwallApp/App/AppSettingsView.h"
#include "TarnwallApp/App/MainWindow.h"
#include "TarnwallApp/App/MenuBarContent.h"
#include "TarnwallApp/App/RootView.h"
#include "TarnwallApp/App/SingleInstance.h"
#include "TarnwallApp/App/StatusStrip.h"
#include "TarnwallApp/App/TarnwallApp.h"
#include "TarnwallApp/Widgets/ToggleSwitch.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Hands every request to a prompt the test keeps.
class ForwardingPrompt : public PasswordPrompt
{
public:
    // Services own the prompt, but the test keeps scripting and reading the fixture's prompt. This
    // class forwards by reference, and the fixture's prompt outlives m_app because it belongs to
    // the base class.
    explicit ForwardingPrompt(PasswordPrompt& target) : m_target(target) {}
    bool requestPassword(const QString& title, const QString& message) override
    {
        return m_target.requestPassword(title, message);
    }

private:
    PasswordPrompt& m_target;
};

// Clicks "好" on the refusal alert after checking its texts.
void answerQuitRefusal(QWidget* window)
{
    auto* alert = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->objectName(), QLatin1String(AppDelegate::kQuitRefusalAlertName));
    EXPECT_EQ(alert->text(), QStringLiteral("锁定期间不能退出"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("当前锁定仍在进行中，请等待锁定结束后再退出 Tarnwall。"));
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), QStringLiteral("好"));
    // Clicking the only button closes the alert, so the modal call that showed it returns.
    alert->buttons().first()->click();
}
} // namespace

class LifecycleTest : public GuiTest
{
protected:
    // The arguments apply only to the first call. Later calls return the app already built.
    TarnwallApp& app(bool showsTrayIcon = false, bool hasSystemTray = true)
    {
        if (!m_app) {
            TarnwallApp::Services services;
            services.model.store = std::make_unique<ControllableStore>(configurationPath);
            services.model.engine.activityLogStore =
                std::make_unique<ActivityLogStore>(AppViewModel::kMaxActivityEntries, activityLogPath);
            services.model.engine.platform =
                BlockerPlatform{workspace, accessibility, std::make_shared<UnreachableAutomation>()};
            services.model.engine.clock = clock;
            services.model.calendar = [this] {
                return calendar;
            };
            services.model.formatShortTime = [](QTime time) {
                return time.toString(QStringLiteral("HH:mm"));
            };
            services.model.writeLine = [](const QByteArray&) {
            };
            services.userDefaults = std::make_unique<InMemoryUserDefaults>();
            services.passwordPrompt = std::make_unique<ForwardingPrompt>(prompt);
            // Records whether the snapshot was already loaded when the agent install ran. One test
            // expects false, meaning the install comes before the load.
            services.installAgent = [this] {
                ++installs;
                loadedWhenInstalled.append(m_app->viewModel().hasLoadedSnapshot());
            };
            services.quit = [this] {
                ++quits;
            };
            services.showsTrayIcon = showsTrayIcon;
            services.hasSystemTray = hasSystemTray;
            // Reads the member on every call, so a test can change it while the app runs.
            services.agentStatus = [this] {
                return agentStatus;
            };
            m_app = std::make_unique<TarnwallApp>(std::move(services));
        }
        return *m_app;
    }

    // Started, shown and loaded.
    TarnwallApp& running()
    {
        app().start();
        // The snapshot load is posted by start(), so the settle completes it.
        settle();
        return app();
    }

    static BlockConfigurationSnapshot lockedSnapshot()
    {
        BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
        snapshot.activation.isEnabled = true;
        // With UTC+8, this lock ends two hours after the fixture clock's 10:00 start.
        snapshot.activation.lockedUntil = utc("2026-03-02T04:00:00Z");
        return snapshot;
    }

    QString agentStatus = QStringLiteral("后台代理：未运行，退出 Tarnwall 后屏蔽将停止");
    int installs = 0;
    int quits = 0;
    QList<bool> loadedWhenInstalled;

private:
    std::unique_ptr<TarnwallApp> m_app;
};

TEST_F(LifecycleTest, ShowingTheWindowWiresTheGuardInstallsTheAgentThenLoads)
{
    storeSnapshot(lockedSnapshot());
    // The delegate has no view model before start() wires it.
    EXPECT_EQ(app().delegate().viewModel(), nullptr);

    app().start();

    EXPECT_TRUE(app().mainWindow().isVisible());
    EXPECT_EQ(app().delegate().viewModel(), &app().viewModel());
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(loadedWhenInstalled, QList<bool>{false});
    // Loading is posted, so it finishes only after this settle.
    settle();
    EXPECT_TRUE(app().viewModel().hasLoadedSnapshot());
    EXPECT_EQ(app().viewModel().snapshot(), lockedSnapshot());
    EXPECT_TRUE(app().viewModel().hasStartedClock());
}

TEST_F(LifecycleTest, ClosingTheWindowKeepsRunningAndReopeningReloads)
{
    storeSnapshot(BlockConfigurationSnapshot::sample());
    running();
    app().mainWindow().close();
    settle();
    EXPECT_FALSE(app().mainWindow().isVisible());
    EXPECT_EQ(quits, 0);

    // Meanwhile the agent switched blocking on.
    BlockConfigurationSnapshot changed = BlockConfigurationSnapshot::sample();
    changed.activation.isEnabled = true;
    // The stored snapshot changes while the window is closed. Reopening must install the agent
    // again and reload it.
    storeSnapshot(changed);
    app().menuBarContent().openWindowAction()->trigger();
    settle();

    EXPECT_TRUE(app().mainWindow().isVisible());
    EXPECT_EQ(installs, 2);
    EXPECT_TRUE(app().viewModel().snapshot().activation.isEnabled);
}

TEST_F(LifecycleTest, WindowCannotShrinkBelowItsMinimum)
{
    running();
    // A smaller resize is held at the minimum.
    app().mainWindow().resize(400, 300);
    EXPECT_EQ(app().mainWindow().minimumSize(), QSize(900, 580));
    EXPECT_GE(app().mainWindow().width(), 900);
    EXPECT_GE(app().mainWindow().height(), 580);
}

TEST_F(LifecycleTest, QuitDuringBlockingIsRefusedWithoutAskingForThePassword)
{
    storeSnapshot(lockedSnapshot());
    running();
    ASSERT_TRUE(app().viewModel().isBlockingActive());
    // Answers the single refusal alert. A password request would show up in prompt.requests().
    ModalAnswerer answerer({&answerQuitRefusal});

    app().requestQuit();

    EXPECT_EQ(answerer.windowsSeen(), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(prompt.requests().isEmpty());
}

TEST_F(LifecycleTest, QuitWithoutBlockingGoesThroughThePassword)
{
    storeSnapshot(BlockConfigurationSnapshot::sample());
    running();
    // Refused first, so quits stays 0. Granted second, so quits becomes 1.
    for (const bool granted : {false, true}) {
        prompt.answerNext(granted);
        app().requestQuit();
        EXPECT_EQ(quits, granted ? 1 : 0) << granted;
    }
    ASSERT_EQ(prompt.requests().size(), 2);
    EXPECT_EQ(prompt.requests()[0].title, QStringLiteral("退出 Tarnwall"));
    EXPECT_EQ(prompt.requests()[0].message, QStringLiteral("请输入设置密码以退出软件。"));
}

TEST_F(LifecycleTest, ShortcutAndTrayItemAskTheGuard)
{
    storeSnapshot(BlockConfigurationSnapshot::sample());
    running();
    QAction* shortcut = app().mainWindow().quitAction();
    EXPECT_EQ(shortcut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    prompt.answerNext(false);
    // The Ctrl+Q shortcut and the menu's quit action both go through the same password guard.
    QTest::keyClick(&app().mainWindow(), Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_EQ(prompt.requests().size(), 1);
    prompt.answerNext(true);
    app().menuBarContent().quitAction()->trigger();
    settle();

    EXPECT_EQ(prompt.requests().size(), 2);
    EXPECT_EQ(quits, 1);
}

TEST_F(LifecycleTest, GuardBeforeTheWindowAppearedGoesStraightToThePassword)
{
    // The fixture's own model runs a lock, but the delegate has not been handed it yet.
    loadedWith(lockedSnapshot());
    ASSERT_TRUE(model->isBlockingActive());
    AppDelegate delegate(prompt);
    prompt.answerNext(true);
    // Without a view model the delegate cannot see the lock, so it asks for the password.
    EXPECT_TRUE(delegate.applicationShouldTerminate());
    EXPECT_EQ(prompt.requests().size(), 1);

    // Once the model is handed over, the lock is seen: the delegate refuses with the alert and
    // does not prompt.
    delegate.setViewModel(model.get());
    ModalAnswerer answerer({&answerQuitRefusal});
    EXPECT_FALSE(delegate.applicationShouldTerminate());
    EXPECT_EQ(prompt.requests().size(), 1);
}

TEST_F(LifecycleTest, TrayIconFollowsBlocking)
{
    storeSnapshot(BlockConfigurationSnapshot::sample());
    running();
    EXPECT_EQ(app().trayIconName(), QStringLiteral("shield.slash"));
    // A one-hour lock, which ends once the clock moves 3600 seconds and ticks.
    app().viewModel().startDurationLock(1);
    EXPECT_EQ(app().trayIconName(), QStringLiteral("shield.lefthalf.filled"));
    clock->advanceSeconds(3600);
    app().viewModel().clockTick();
    EXPECT_EQ(app().trayIconName(), QStringLiteral("shield.slash"));
}

TEST_F(LifecycleTest, TrayIconCarriesTheMenu)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "no system tray on this display";
    storeSnapshot(BlockConfigurationSnapshot::sample());
    // The true argument asks for the tray icon to be shown.
    app(true).start();
    settle();
    ASSERT_NE(app().trayIcon(), nullptr);
    EXPECT_EQ(app().trayIcon()->contextMenu(), &app().menuBarContent());
    EXPECT_FALSE(app().trayIcon()->icon().isNull());
    EXPECT_EQ(app().trayIcon()->toolTip(), QStringLiteral("Tarnwall"));
}

// Single instance

TEST(SingleInstanceTest, SecondLaunchRaisesTheFirst)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    {
        // The second instance is destroyed at the end of this scope, before the wait below.
        SingleInstance second(folder.path());
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(second.activateRunningInstance(2000));
    }

    // The activation reaches the first instance through the event loop, so the test waits for it.
    EXPECT_TRUE(activations.wait(2000));
    EXPECT_EQ(activations.size(), 1);
}

TEST(SingleInstanceTest, TheLockIsFreedWhenTheInstanceEnds)
{
    QTemporaryDir folder;
    {
        SingleInstance first(folder.path());
        // Destroying the first instance frees the lock for the next one.
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(folder.path());
    EXPECT_TRUE(next.claim());
}

TEST(SingleInstanceTest, NobodyAnsweringIsReported)
{
    QTemporaryDir folder;
    SingleInstance lonely(folder.path());
    // With no first instance running, the request gives up after 200 ms and reports failure.
    EXPECT_FALSE(lonely.activateRunningInstance(200));
}

TEST_F(LifecycleTest, WithATrayTheWindowHasNoStatusStrip)
{
    // A tray exists here even though no icon is shown, and that alone removes the strip.
    app(false, true).start();
    settle();
    EXPECT_EQ(app().statusStrip(), nullptr);
    EXPECT_EQ(app().mainWindow().findChild<StatusStrip*>(), nullptr);
}

TEST_F(LifecycleTest, WithoutATrayTheWindowCarriesTheSwitchAndThePause)
{
    storeSnapshot(enabledSnapshot());
    app(false, false).start();
    settle();
    StatusStrip* strip = app().statusStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(app().trayIcon(), nullptr);
    auto* title = find<QLabel>(strip, "statusStripTitle");
    auto* subtitle = find<QLabel>(strip, "statusStripSubtitle");
    auto* toggle = find<ToggleSwitch>(strip, "blockingSwitch");
    auto* pause = find<QAbstractButton>(strip, "pauseButton");
    ASSERT_TRUE(title && subtitle && toggle && pause);
    EXPECT_EQ(title->text(), QStringLiteral("屏蔽已开启"));
    // enabledSnapshot is expected to hold 3 monitored domains.
    EXPECT_EQ(subtitle->text(), QStringLiteral("辅助功能模式下当前监控 3 个域名"));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(pause->text(), QStringLiteral("暂停 15 分钟"));

    // Switching off asks for the password; a refusal leaves blocking and the switch on.
    prompt.answerNext(false);
    click(toggle);
    EXPECT_TRUE(app().viewModel().snapshot().activation.isEnabled);
    EXPECT_TRUE(toggle->isChecked());
    prompt.answerNext(true);
    click(toggle);
    EXPECT_FALSE(app().viewModel().snapshot().activation.isEnabled);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(title->text(), QStringLiteral("屏蔽已关闭"));

    // Switching on never asks.
    click(toggle);
    EXPECT_TRUE(app().viewModel().snapshot().activation.isEnabled);
    ASSERT_EQ(prompt.requests().size(), 2);
    EXPECT_EQ(prompt.requests()[1].title, QStringLiteral("关闭屏蔽"));

    // The pause asks every time.
    prompt.answerNext(false);
    click(pause);
    EXPECT_FALSE(app().viewModel().snapshot().activation.pausedUntil.has_value());
    prompt.answerNext(true);
    click(pause);
    // The pause runs 15 minutes from the fixture's start, so the subtitle shows 10:15.
    EXPECT_EQ(app().viewModel().snapshot().activation.pausedUntil, at(15 * 60));
    EXPECT_EQ(subtitle->text(), QStringLiteral("已暂停至 10:15"));
    ASSERT_EQ(prompt.requests().size(), 4);
    EXPECT_EQ(prompt.requests()[3].title, QStringLiteral("暂停屏蔽"));
    // Every scripted answer was used, so no prompt went unasked.
    EXPECT_EQ(prompt.unusedAnswers(), 0);

    // Closing the window leaves the application running; showing it again brings the strip back.
    app().mainWindow().close();
    settle();
    EXPECT_EQ(quits, 0);
    app().showMainWindow();
    settle();
    EXPECT_TRUE(strip->isVisible());
}

TEST_F(LifecycleTest, ScheduleInForceDisablesTheStripsSwitchOnly)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    // From 9:00 to 18:00, which covers the fixture's 10:00, so the schedule is in force.
    snapshot.schedules.append(dailyWindow("专注", 9 * 60, 18 * 60));
    storeSnapshot(snapshot);
    app(false, false).start();
    settle();
    auto* toggle = find<ToggleSwitch>(app().statusStrip(), "blockingSwitch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("计划锁定中，请到计划页关闭或调整计划"));
    EXPECT_TRUE(find<QAbstractButton>(app().statusStrip(), "pauseButton")->isEnabled());
}

TEST_F(LifecycleTest, SettingsSheetSaysHowTheAgentRuns)
{
    running().rootView().showSettings();
    AppSettingsView* sheet = app().rootView().settingsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->agentStatus(), QStringLiteral("后台代理：未运行，退出 Tarnwall 后屏蔽将停止"));
    EXPECT_TRUE(find<QLabel>(sheet, "agentStatusLabel")->isVisible());

    // The installer starts the agent while the sheet is open: the next second shows it.
    agentStatus = QStringLiteral("后台代理：运行中（独立进程，未使用 systemd）");
    // One second and a tick refresh the open sheet, which reads the status through the lambda.
    clock->advanceSeconds(1);
    app().viewModel().clockTick();
    settle();
    EXPECT_EQ(sheet->agentStatus(), agentStatus);
    sheet->close();
}
