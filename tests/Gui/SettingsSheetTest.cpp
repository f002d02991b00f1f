/*
 * Exercises AppSettingsView against fake browser connections, the fixture's password store and
 * defaults: the cancel-delay slider and its text, the browser-closing switch, which controls an
 * active lock disables, password set, change and remove, the unlock-wait countdown text, and the
 * browser rows with their connect and Firefox setup flows. The fake callbacks record each connect
 * and Firefox staging call in connected and preparedIn and read browserStates, connectError and
 * firefoxCommand when called, so a test steers what the view sees by editing those fields before
 * or after the sheet exists. The sheet is built on the first sheet() call, so anything that must
 * affect construction comes before it.
 */
#include "GuiFixture.h"
#include "Shared/BrowserCatalog.h"
#include "Shared/UserDefaultsKeys.h"
#include "TarnwallApp/App/AppSettingsView.h"
#include "TarnwallApp/App/BrowsersSection.h"
#include "TarnwallApp/App/CancelDelaySetting.h"
#include "TarnwallApp/App/UnlockWaitView.h"
#include "TarnwallApp/Widgets/ToggleSwitch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "tests/support/WaitUntil.h"

#include <QFileInfo>
#include <QMessageBox>

#include <memory>

namespace {
// Stored up front by some cases; the change case types it as the current password.
const QString kStoredPassword = QStringLiteral("old secret");
} // namespace

class SettingsSheetTest : public GuiTest
{
protected:
    // isLockActive only matters on the call that builds the view; later calls ignore it and return
    // the same instance, which is why the lock test calls sheet(true) before anything else.
    AppSettingsView& sheet(bool isLockActive = false)
    {
        if (!m_sheet) {
            // The state callback returns browserStates as it is at each call, so edits made later
            // show on the next refresh. Connect records the name, fails with connectError when
            // that is set and leaves states alone, otherwise marks the matching entry set up. The
            // Firefox callback records the staging folder and hands back firefoxCommand as the
            // command to run.
            m_sheet = std::make_unique<AppSettingsView>(
                delay, isLockActive,
                BrowserConnections{[this] { return browserStates; },
                                   [this](const SupportedBrowser& browser) -> Result<void> {
                                       connected.append(browser.name);
                                       if (!connectError.isEmpty())
                                           return Result<void>::failure(connectError);
                                       for (BrowserState& state : browserStates) {
                                           if (state.browser.name == browser.name)
                                               state.isSetUp = true;
                                       }
                                       return Result<void>::success();
                                   },
                                   [this](const QString& stagingFolder) -> Result<QStringList> {
                                       preparedIn.append(stagingFolder);
                                       return firefoxCommand;
                                   }},
                passwordStore, defaults);
            m_sheet->show();
        }
        return *m_sheet;
    }

    QLineEdit* field(const char* name) { return find<QLineEdit>(&sheet(), name); }
    QPushButton* button(const char* name) { return find<QPushButton>(&sheet(), name); }
    QString text(const char* name) { return find<QLabel>(&sheet(), name)->text(); }

    // The current field is filled only when a password is stored, since it is hidden otherwise.
    void fill(const QString& current, const QString& fresh, const QString& confirmation)
    {
        if (passwordStore.isPasswordSet())
            field("currentPasswordField")->setText(current);
        field("newPasswordField")->setText(fresh);
        field("confirmPasswordField")->setText(confirmation);
    }

    static BrowserState state(const char* name, BrowserState::Connection connection, bool isSetUp = false)
    {
        BrowserState state;
        // The catalog result is dereferenced, so name must be a catalog entry.
        state.browser = *BrowserCatalog::find(QString::fromLatin1(name));
        state.connection = connection;
        state.isSetUp = isSetUp;
        return state;
    }

    // Built over the same defaults the view writes, so slider moves can be read back through
    // delay.hours().
    CancelDelaySetting delay{defaults};
    // Chromium runs but is not set up, google-chrome is not installed and so gets no row, brave is
    // already connected through its extension with a disabled connect button.
    QList<BrowserState> browserStates{state("chromium", BrowserState::Connection::Running),
                                      state("google-chrome", BrowserState::Connection::NotInstalled),
                                      state("brave", BrowserState::Connection::ThroughExtension, true)};
    QStringList connected;
    QString connectError;
    QStringList preparedIn;
    QStringList firefoxCommand;

private:
    std::unique_ptr<AppSettingsView> m_sheet;
};

TEST(SettingsDelayText, MinutesHoursAndBoth)
{
    const struct
    {
        double hours;
        const char* text;
    } rows[] = {
        {0, "立即"},   {0.004, "立即"},          {1.0 / 60, "1 分钟"},  {0.5, "30 分钟"}, {1, "1 小时"},
        {2, "2 小时"}, {1.25, "1 小时 15 分钟"}, {59.5 / 60, "1 小时"}, {5, "5 小时"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AppSettingsView::delayText(row.hours), QString::fromUtf8(row.text)) << row.hours;
}

TEST_F(SettingsSheetTest, DelaySliderWritesTheUserDefaultsAtOnce)
{
    QSlider* slider = find<QSlider>(&sheet(), "cancelDelaySlider");
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(text("cancelDelayValue"), QStringLiteral("立即"));

    // The slider counts minutes: 75 becomes 75/60 = 1.25 hours, written to defaults with no save
    // step, and the maximum of 120 is two hours.
    slider->setValue(75);

    EXPECT_EQ(defaults.number(UserDefaultsKeys::CancelUnlockDelayHours), 1.25);
    EXPECT_DOUBLE_EQ(delay.hours(), 1.25);
    EXPECT_EQ(text("cancelDelayValue"), QStringLiteral("1 小时 15 分钟"));
    EXPECT_EQ(slider->maximum(), 120);
}

TEST_F(SettingsSheetTest, StoredDelayIsShownAndOutOfRangeValuesAreKept)
{
    // Five hours is past the slider's range: the slider clamps to 120 while the label shows the
    // stored value.
    defaults.setNumber(UserDefaultsKeys::CancelUnlockDelayHours, 5);
    CancelDelaySetting stored(defaults);
    // Built with empty browser connections, which the delay section does not need.
    AppSettingsView view(stored, false, {}, passwordStore, defaults);
    EXPECT_EQ(find<QSlider>(&view, "cancelDelaySlider")->value(), 120);
    EXPECT_EQ(find<QLabel>(&view, "cancelDelayValue")->text(), QStringLiteral("5 小时"));
    // Showing the value is no edit: the stored number stays as it was.
    EXPECT_EQ(defaults.number(UserDefaultsKeys::CancelUnlockDelayHours), 5.0);
}

TEST_F(SettingsSheetTest, BrowserClosingIsOnUntilSwitchedOffAndFixedDuringALock)
{
    auto* closing = find<ToggleSwitch>(&sheet(), "browserClosingSwitch");
    // The key is unset and reads as 0 yet the switch shows on, so absence means on; switching off
    // writes an explicit 0.0.
    EXPECT_TRUE(closing->isChecked()) << "closing is on until the user turns it off";
    EXPECT_FALSE(defaults.number(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks));
    click(closing);
    EXPECT_EQ(defaults.number(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks), 0.0);

    // While locked the switch is disabled and shown off; afterwards it reflects the stored 0
    // again, so one click turns it on and writes 1.0.
    sheet().setLockActive(true);
    EXPECT_FALSE(closing->isEnabled());
    EXPECT_FALSE(closing->isChecked());
    sheet().setLockActive(false);
    click(closing);
    EXPECT_EQ(defaults.number(UserDefaultsKeys::ClosesUnreachableBrowsersOutsideLocks), 1.0);
}

TEST_F(SettingsSheetTest, LockBlocksOnlyTheDelay)
{
    // Builds the sheet in the locked state; the slider and its note change while password fields
    // and connect buttons stay usable.
    sheet(true);
    EXPECT_FALSE(find<QSlider>(&sheet(), "cancelDelaySlider")->isEnabled());
    EXPECT_EQ(text("cancelDelayNote"),
              QStringLiteral("锁定进行中，当前等待时间暂时不能修改。解锁后才可调整。"));
    EXPECT_TRUE(field("newPasswordField")->isEnabled());
    EXPECT_TRUE(button("browserConnect_chromium")->isEnabled());

    sheet().setLockActive(false);
    EXPECT_TRUE(find<QSlider>(&sheet(), "cancelDelaySlider")->isEnabled());
    EXPECT_EQ(
        text("cancelDelayNote"),
        QStringLiteral("锁定中点击暂停后，会弹出等待窗并倒计时，到时后才会解除。设为 0 表示立即解除。"));
}

TEST_F(SettingsSheetTest, WithoutAPasswordTheSectionOffersToSetOne)
{
    EXPECT_EQ(text("passwordState"), QStringLiteral("未设置"));
    EXPECT_FALSE(field("currentPasswordField")->isVisible());
    EXPECT_EQ(field("newPasswordField")->placeholderText(), QStringLiteral("密码"));
    EXPECT_EQ(field("confirmPasswordField")->placeholderText(), QStringLiteral("确认密码"));
    EXPECT_EQ(button("savePasswordButton")->text(), QStringLiteral("设置密码"));
    EXPECT_FALSE(button("removePasswordButton")->isVisible());
    EXPECT_FALSE(find<QLabel>(&sheet(), "passwordStatusMessage")->isVisible());

    // Save stays disabled until both new and confirmation fields hold text.
    EXPECT_FALSE(button("savePasswordButton")->isEnabled());
    field("newPasswordField")->setText(QStringLiteral("abcd"));
    EXPECT_FALSE(button("savePasswordButton")->isEnabled());
    field("confirmPasswordField")->setText(QStringLiteral("abcd"));
    EXPECT_TRUE(button("savePasswordButton")->isEnabled());
}

// One parameterized case: passwordSet says whether kStoredPassword is stored first, message is the
// expected status text and isError whether it is reported as an error.
struct SaveCase
{
    const char* name;
    bool passwordSet;
    const char* current;
    const char* fresh;
    const char* confirmation;
    const char* message;
    bool isError;
};

// Lets gtest print the case name in failures instead of the raw struct bytes.
void PrintTo(const SaveCase& row, std::ostream* out)
{
    *out << row.name;
}

// Each SaveCase runs on a fresh fixture, so stored password and sheet start clean.
class PasswordSaveTest : public SettingsSheetTest, public ::testing::WithParamInterface<SaveCase>
{};

TEST_P(PasswordSaveTest, ChecksInOrderAndReports)
{
    const SaveCase& row = GetParam();
    if (row.passwordSet) {
        ASSERT_TRUE(passwordStore.setPassword(kStoredPassword));
    }
    const QString fresh = QString::fromUtf8(row.fresh);
    fill(QString::fromUtf8(row.current), fresh, QString::fromUtf8(row.confirmation));

    click(button("savePasswordButton"));

    EXPECT_EQ(sheet().passwordStatusMessage(), QString::fromUtf8(row.message));
    EXPECT_EQ(sheet().isPasswordStatusError(), row.isError);
    auto* status = find<QLabel>(&sheet(), "passwordStatusMessage");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QString::fromUtf8(row.message));
    // On success the new password verifies, the old one no longer does, the section switches to
    // its update layout and all three fields are cleared.
    if (row.isError) {
        // Nothing stored changed, and the fields stay as typed.
        EXPECT_EQ(passwordStore.isPasswordSet(), row.passwordSet);
        if (row.passwordSet) {
            EXPECT_TRUE(passwordStore.verify(kStoredPassword));
        }
        EXPECT_EQ(field("newPasswordField")->text(), fresh);
    } else {
        EXPECT_TRUE(passwordStore.verify(fresh));
        EXPECT_FALSE(passwordStore.verify(kStoredPassword));
        EXPECT_EQ(text("passwordState"), QStringLiteral("已启用"));
        EXPECT_TRUE(field("currentPasswordField")->isVisible());
        EXPECT_EQ(field("newPasswordField")->placeholderText(), QStringLiteral("新密码"));
        EXPECT_EQ(button("savePasswordButton")->text(), QStringLiteral("更新密码"));
        for (const char* name : {"currentPasswordField", "newPasswordField", "confirmPasswordField"}) {
            EXPECT_TRUE(field(name)->text().isEmpty()) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordSaveTest,
    ::testing::Values(
        SaveCase{"ThreeCharactersAreTooFew", false, "", "abc", "abc", "密码至少需要 4 个字符。", true},
        SaveCase{"FourChineseCharactersAreEnough", false, "", "四个汉字", "四个汉字", "密码已保存。", false},
        SaveCase{"FourEmojiAreFourCharacters", false, "", "👍🏽👍🏽👍🏽👍🏽",
                 "👍🏽👍🏽👍🏽👍🏽", "密码已保存。", false},
        SaveCase{"ThreeEmojiWithModifiersAreThree", false, "", "👍🏽👍🏽👍🏽",
                 "👍🏽👍🏽👍🏽", "密码至少需要 4 个字符。", true},
        SaveCase{"ConfirmationMustMatch", false, "", "abcd", "abce", "两次输入的密码不一致。", true},
        SaveCase{"WrongCurrentComesBeforeLength", true, "nope", "abc", "xyz", "当前密码不正确。", true},
        SaveCase{"ChangeWithTheRightCurrent", true, "old secret", "new secret", "new secret", "密码已保存。",
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsSheetTest, SaveThatDoesNotReachTheSettingsFileIsReportedAsAnError)
{
    fill(QString(), QStringLiteral("abcd"), QStringLiteral("abcd"));
    // Makes defaults writes fail, so the save must report an error and keep the typed text rather
    // than claim success.
    defaults.failWrites();

    click(button("savePasswordButton"));

    EXPECT_EQ(sheet().passwordStatusMessage(), QStringLiteral("密码未能保存，请重试。"));
    EXPECT_TRUE(sheet().isPasswordStatusError());
    EXPECT_EQ(field("newPasswordField")->text(), QStringLiteral("abcd"));
}

TEST_F(SettingsSheetTest, RemoveNeedsTheCurrentPassword)
{
    ASSERT_TRUE(passwordStore.setPassword(kStoredPassword));
    // With a password stored, remove shows but stays disabled while the current field is empty, as
    // does save.
    EXPECT_TRUE(button("removePasswordButton")->isVisible());
    EXPECT_FALSE(button("removePasswordButton")->isEnabled());
    EXPECT_FALSE(button("savePasswordButton")->isEnabled());

    // A wrong current password leaves the stored one and the typed text in place; the right one
    // removes it, returns the section to its unset layout and clears the field.
    field("currentPasswordField")->setText(QStringLiteral("wrong"));
    click(button("removePasswordButton"));
    EXPECT_EQ(sheet().passwordStatusMessage(), QStringLiteral("当前密码不正确。"));
    EXPECT_TRUE(sheet().isPasswordStatusError());
    EXPECT_TRUE(passwordStore.isPasswordSet());
    EXPECT_EQ(field("currentPasswordField")->text(), QStringLiteral("wrong"));

    field("currentPasswordField")->setText(kStoredPassword);
    click(button("removePasswordButton"));
    EXPECT_EQ(sheet().passwordStatusMessage(), QStringLiteral("密码已移除。"));
    EXPECT_FALSE(sheet().isPasswordStatusError());
    EXPECT_FALSE(passwordStore.isPasswordSet());
    EXPECT_EQ(text("passwordState"), QStringLiteral("未设置"));
    EXPECT_FALSE(field("currentPasswordField")->isVisible());
    EXPECT_FALSE(button("removePasswordButton")->isVisible());
    EXPECT_TRUE(field("currentPasswordField")->text().isEmpty());
}

TEST(UnlockWaitCountdown, RoundsUpAndStopsAtZero)
{
    // Partial seconds round up: 1 ms left shows 00:00:01 and 90 minutes less 300 ms shows
    // 01:30:00; an absent or passed end shows zeros.
    const QDateTime now = utc("2026-03-02T02:00:00Z");
    const struct
    {
        const char* name;
        std::optional<QDateTime> until;
        const char* text;
    } rows[] = {
        {"absent end", std::nullopt, "00:00:00"},
        {"passed end", now.addSecs(-5), "00:00:00"},
        {"a fraction of a second", now.addMSecs(1), "00:00:01"},
        {"two hours", now.addSecs(7200), "02:00:00"},
        {"ninety minutes less a bit", now.addMSecs(90 * 60 * 1000 - 300), "01:30:00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UnlockWaitView::countdownText(row.until, now), QString::fromLatin1(row.text)) << row.name;
}

TEST_F(SettingsSheetTest, BrowsersFoundHaveARowThatConnectsAndFollowsTheirState)
{
    sheet();
    // Not installed: no row.
    EXPECT_EQ(sheet().findChild<QLabel*>(QStringLiteral("browserState_google-chrome")), nullptr);
    const QString connectedRow = QStringLiteral("已通过扩展连接（无痕窗口需在浏览器的扩展程序页面允许）。"
                                                "访客窗口未拦截：开启严格模式后锁定期间会被关闭。"
                                                "启动浏览器或新建用户资料时带的被屏蔽网址会先显示约 0.2 秒再转到拦截页：开启严格模式可避免");
    EXPECT_EQ(text("browserState_brave"), connectedRow);
    EXPECT_FALSE(button("browserConnect_brave")->isEnabled());
    EXPECT_EQ(text("browserState_chromium"), QStringLiteral("正在运行，未连接"));

    // The connect callback runs once, the message asks for a browser restart, and the button
    // disables because the entry is now set up.
    click(button("browserConnect_chromium"));
    EXPECT_EQ(connected, QStringList{QStringLiteral("chromium")});
    EXPECT_EQ(text("browsersMessage"), QStringLiteral("Chromium 已连接，重启一次浏览器后生效。"));
    EXPECT_EQ(text("browserState_chromium"), QStringLiteral("正在运行，重启浏览器后通过扩展连接"));
    EXPECT_FALSE(button("browserConnect_chromium")->isEnabled());

    // The browser restarts with the extension: the row follows without a click.
    browserStates[0].connection = BrowserState::Connection::ThroughExtension;
    // Nothing is clicked here; the section picks up the changed state by itself within three
    // refresh intervals.
    EXPECT_TRUE(waitUntil(
        [&] {
            return text("browserState_chromium") == connectedRow;
        },
        3 * BrowsersSection::kRefreshIntervalMs));

    // The extension says the user kept it out of private windows: the row names that door.
    browserStates[0].privateWindowsAllowed = false;
    EXPECT_TRUE(waitUntil(
        [&] { return text("browserState_chromium").contains(QStringLiteral("无痕窗口未拦截：请在浏览器的扩展程序页面允许")); },
        3 * BrowsersSection::kRefreshIntervalMs));
}

TEST_F(SettingsSheetTest, AFailedConnectionSaysWhy)
{
    // The callback's error text is shown after the browser's display name, and the button stays
    // enabled.
    connectError = QStringLiteral("the packed extension (tarnwall.crx) was not found");
    sheet();
    click(button("browserConnect_chromium"));
    EXPECT_EQ(text("browsersMessage"),
              QStringLiteral("Chromium 连接失败：the packed extension (tarnwall.crx) was not found"));
    EXPECT_TRUE(button("browserConnect_chromium")->isEnabled());
}

TEST_F(SettingsSheetTest, FirefoxIsSetUpThroughOneExplainedAdministratorPrompt)
{
    browserStates.append(state("firefox-esr", BrowserState::Connection::NotRunning));
    sheet();
    // Looked up afresh each time, since a new box appears per click and is gone after each answer.
    const auto question = [&] {
        return sheet().findChild<QMessageBox*>(QStringLiteral("firefoxSetupQuestion"));
    };
    // Clicks the choice by label, then waits until the box is destroyed so the next click starts
    // from no box.
    const auto answer = [&](const QString& choice) {
        for (QAbstractButton* choiceButton : question()->buttons()) {
            if (choiceButton->text() == choice) {
                click(choiceButton);
                break;
            }
        }
        ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    };

    // The explanation comes first and nothing runs if the user says no.
    click(button("browserConnect_firefox-esr"));
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr && question()->isVisible(); }));
    EXPECT_TRUE(question()->text().contains(QStringLiteral("/usr/share/mozilla/extensions/")));
    EXPECT_TRUE(question()->text().contains(QStringLiteral("/usr/lib/mozilla/native-messaging-hosts/")));
    EXPECT_TRUE(preparedIn.isEmpty());
    answer(QStringLiteral("取消"));
    EXPECT_TRUE(preparedIn.isEmpty());
    EXPECT_TRUE(connected.isEmpty());

    struct Case
    {
        const char* name;
        QStringList command;
        QString message;
    };
    const QString shell = QStringLiteral("sh");
    const QString script = QStringLiteral("-c");
    // Each command stands in for the administrator step: exit 0 means connected, 126 is reported
    // as a dismissed prompt with nothing changed, any other exit shows its output after the
    // failure prefix, and a program that cannot start is named with its path.
    const Case cases[] = {
        {"copied",
         {shell, script, QStringLiteral("exit 0")},
         QStringLiteral("Firefox ESR 已连接，重启一次 Firefox 后生效。")},
        {"prompt dismissed",
         {shell, script, QStringLiteral("exit 126")},
         QStringLiteral("已取消：没有得到管理员授权，什么都没有改变。")},
        {"installer failed",
         {shell, script, QStringLiteral("echo 'no space left'; exit 1")},
         QStringLiteral("Firefox ESR 连接失败：no space left")},
        {"no pkexec",
         {QStringLiteral("/nonexistent/pkexec")},
         QStringLiteral("Firefox ESR 连接失败：无法运行 /nonexistent/pkexec（需要 pkexec）")},
    };
    // Each round must prepare exactly one new staging folder, and that folder must be gone once
    // the step finishes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        firefoxCommand = c.command;
        const qsizetype before = preparedIn.size();
        click(button("browserConnect_firefox-esr"));
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        answer(QStringLiteral("继续"));
        EXPECT_EQ(preparedIn.size(), before + 1);
        EXPECT_TRUE(waitUntil([&] { return text("browsersMessage") == c.message; }))
            << text("browsersMessage").toStdString();
        // What it copied from is gone once it ends.
        EXPECT_FALSE(QFileInfo::exists(preparedIn.last()));
    }
    // The per-user connection is never used for Firefox.
    EXPECT_TRUE(connected.isEmpty());
}
