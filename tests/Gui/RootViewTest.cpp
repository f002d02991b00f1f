/*
 * Tests RootView against the fixture's model, password prompt, password store and user defaults.
 * It covers the lock button and duration slider, the unlock-wait sheet, time text and add-hour,
 * the add-site prompt, the website list, tabs, settings and the notice for an unreadable stored
 * file. The view is built on first use, resized and shown, so tests can set defaults, load a
 * snapshot or swap in the real password dialog beforehand. Tests find widgets by object name,
 * click them, call settle() for queued work and tick() to move the fixture clock. A parameterised
 * suite checks the wait that cancelling a lock imposes.
 */
#include "TarnwallApp/App/RootView.h"
#include "GuiFixture.h"
#include "Shared/LockGuard.h"
#include "Shared/UserDefaultsKeys.h"
#include "TarnwallApp/App/AddSitePrompt.h"
#include "TarnwallApp/App/AppSettingsView.h"
#include "TarnwallApp/App/DurationSlider.h"
#include "TarnwallApp/App/PasswordDialog.h"
#include "TarnwallApp/App/UnlockWaitView.h"
#include "TarnwallApp/App/WebsiteListModel.h"
#include "TarnwallApp/App/WebsiteRow.h"
#include "TarnwallApp/Widgets/SymbolButton.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Seconds in an hour and in a minute, used to build instants with at() and durations for tick().
constexpr qint64 kHour = 3600;
constexpr qint64 kMinute = 60;
} // namespace

class RootViewTest : public GuiTest
{
protected:
    // Built on the first call with whatever prompt m_prompt holds, so useRealPasswordDialog must
    // run before anything calls view(). The fixed 980 by 680 size and show() give the list rows
    // and the slider real geometry for clicks and pixel checks.
    RootView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<RootView>(*model, *m_prompt, passwordStore, defaults);
            m_view->resize(980, 680);
            m_view->show();
            settle();
        }
        return *m_view;
    }

    // Uses the real password dialog instead of the scripted prompt.
    void useRealPasswordDialog()
    {
        // The dialog gets a parent widget owned by the fixture, and each beep it makes increments
        // beeps. Pointing m_prompt at the dialog means the next view() passes it to RootView
        // instead of the scripted prompt.
        m_dialogParent = std::make_unique<QWidget>();
        m_realDialog = std::make_unique<PasswordDialog>(
            passwordStore, [this] { ++beeps; }, m_dialogParent.get());
        m_prompt = m_realDialog.get();
    }

    // The slider dragged (pressed) at the point worth `hours`.
    void pressSliderAt(double hours)
    {
        auto* slider = find<DurationSlider>(&view(), "durationSlider");
        // The thumb's centre moves over width minus thumbSize, starting half a thumb in, and the
        // full track spans 48 hours. For example, on a 400-pixel slider with a 20-pixel thumb, 2
        // hours falls at 10 + 2/48 × 380 ≈ 25.8 pixels.
        const double usable = slider->width() - slider->thumbSize();
        const QPointF point(slider->thumbSize() / 2 + hours / 48 * usable, slider->height() / 2.0);
        // Sends a press followed by a release with no button held. The press position alone sets
        // the value, as the 2-hour checks that follow show.
        sendMouse(slider, QEvent::MouseButtonPress, point, Qt::LeftButton);
        sendMouse(slider, QEvent::MouseButtonRelease, point, Qt::NoButton);
        settle();
    }

    // A lock of `hours` started through the model, so that tests start from a running lock.
    void lockFor(double hours)
    {
        // startDurationLock takes hours, so callers pass fractions such as 47.5 or lockSeconds /
        // 3600.0.
        model->startDurationLock(hours);
        settle();
    }

    QString timeText() { return find<QLabel>(&view(), "timeText")->text(); }
    QListView* websiteList() { return find<QListView>(&view(), "websiteList"); }

    // A click on the row, scrolled into view first.
    void clickRow(int row)
    {
        QListView* list = websiteList();
        const QModelIndex index = list->model()->index(row, 0);
        // Scrolling comes first because a row outside the viewport has a visualRect off screen,
        // and the click would miss it. Row 50 000 of the large list depends on this.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
        settle();
    }

    // Reads the display role of every row, which holds the short name rather than the full domain.
    QStringList shownNames()
    {
        QStringList names;
        const QAbstractItemModel* rows = websiteList()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            names << rows->index(row, 0).data().toString();
        return names;
    }
    QAbstractButton* button(const char* name) { return find<QAbstractButton>(&view(), name); }

    // Counts beeps from the real dialog; only useRealPasswordDialog connects it.
    int beeps = 0;

private:
    std::unique_ptr<QWidget> m_dialogParent;
    std::unique_ptr<PasswordDialog> m_realDialog;
    // Points at the fixture's scripted prompt until useRealPasswordDialog points it at the real
    // dialog.
    PasswordPrompt* m_prompt = &prompt;
    std::unique_ptr<RootView> m_view;
};

// Lock button

TEST_F(RootViewTest, LockButtonStartsALockOfTheChosenLength)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    // With the slider at 2 hours, the time text shows the chosen length as hh:mm.
    pressSliderAt(2);
    EXPECT_DOUBLE_EQ(view().durationHours(), 2.0);
    EXPECT_EQ(timeText(), QStringLiteral("02:00"));

    click(button("lockButton"));

    // The lock ends at the start time plus 7200 s. Once it runs, the button shows the pause
    // symbol, the slider is disabled and the time text switches to the remaining time as hh:mm:ss.
    EXPECT_EQ(model->snapshot().activation.lockedUntil, at(2 * kHour));
    EXPECT_TRUE(model->isBlockingActive());
    EXPECT_EQ(find<SymbolButton>(&view(), "lockButton")->symbolName(), QStringLiteral("pause.fill"));
    EXPECT_FALSE(find<DurationSlider>(&view(), "durationSlider")->isEnabled());
    EXPECT_EQ(timeText(), QStringLiteral("02:00:00"));
}

TEST_F(RootViewTest, LockButtonWithTheSliderAtZeroLeavesBlockingOff)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    // With nothing chosen the time text reads 00:00 and the button shows the play symbol; clicking
    // it starts no lock.
    EXPECT_EQ(timeText(), QStringLiteral("00:00"));
    EXPECT_EQ(find<SymbolButton>(&view(), "lockButton")->symbolName(), QStringLiteral("play.fill"));

    click(button("lockButton"));

    EXPECT_FALSE(model->snapshot().activation.lockedUntil.has_value());
    EXPECT_FALSE(model->isBlockingActive());
}

// One row of the cancel-lock table: the test's name, the delay written to defaults or none, the
// length of the lock started before cancelling, and the expected wait.
struct CancelCase
{
    const char* name;
    std::optional<double> storedDelayHours; // none: never set
    qint64 lockSeconds;
    // Where the countdown and the pending unlock end, from the click.
    qint64 waitSeconds;
};

// Makes googletest print a failing row by its name rather than as raw bytes.
void PrintTo(const CancelCase& row, std::ostream* out)
{
    *out << row.name;
}

class CancelLockTest : public RootViewTest, public ::testing::WithParamInterface<CancelCase>
{};

TEST_P(CancelLockTest, GrantedPasswordRequestsTheStopAndShowsTheWait)
{
    const CancelCase& row = GetParam();
    // Only rows that have a delay write the key, so the NoDelayByDefault row covers the case where
    // the key is absent.
    if (row.storedDelayHours)
        defaults.setNumber(UserDefaultsKeys::CancelUnlockDelayHours, *row.storedDelayHours);
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    // lockSeconds / 3600.0 turns the row's seconds into the hours that startDurationLock expects.
    lockFor(row.lockSeconds / 3600.0);
    prompt.answerNext(true);

    // During a lock, the button asks for the password. A granted answer does not end blocking at
    // once: it sets pendingUnlockUntil, and the view opens a window-modal wait sheet that lasts
    // until that time.
    click(button("lockButton"));

    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_EQ(prompt.requests()[0].title, QStringLiteral("取消锁定"));
    EXPECT_EQ(prompt.requests()[0].message, QStringLiteral("请输入设置密码以取消当前锁定。"));
    const ActivationState& activation = model->snapshot().activation;
    EXPECT_TRUE(activation.isEnabled);
    EXPECT_EQ(activation.pendingUnlockUntil, at(row.waitSeconds));
    EXPECT_EQ(view().unlockWaitUntil(), at(row.waitSeconds));
    ASSERT_NE(view().unlockWaitSheet(), nullptr);
    EXPECT_EQ(view().unlockWaitSheet()->windowModality(), Qt::WindowModal);

    // Reaching the pending time ends blocking and closes the sheet.
    tick(row.waitSeconds);
    EXPECT_FALSE(model->isBlockingActive());
    EXPECT_EQ(view().unlockWaitSheet(), nullptr);
}

// Expected waits per row: with no delay, a zero delay or a negative delay, the wait is the
// shortest unlock wait. A 1.5 h delay on a 4 h lock waits 90 minutes, and a 5 h delay on a 4 h
// lock waits 2 h. A 1.5 h delay on a 30-minute lock waits the 30 minutes the lock has left. The
// lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(Delays, CancelLockTest,
                         // With no delay set, a lock still waits a few seconds for the agent.
                         ::testing::Values(CancelCase{"NoDelayByDefault", std::nullopt, 4 * kHour,
                                                      LockGuard::kShortestUnlockWaitSeconds},
                                           CancelCase{"ZeroDelay", 0.0, 4 * kHour,
                                                      LockGuard::kShortestUnlockWaitSeconds},
                                           CancelCase{"NinetyMinutes", 1.5, 4 * kHour, 90 * kMinute},
                                           CancelCase{"FiveHoursWaitsTwo", 5.0, 4 * kHour, 2 * kHour},
                                           CancelCase{"LockEndsFirst", 1.5, 30 * kMinute, 30 * kMinute},
                                           CancelCase{"NegativeCountsAsNone", -1.0, 4 * kHour,
                                                      LockGuard::kShortestUnlockWaitSeconds}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootViewTest, RefusedPasswordLeavesTheLockRunning)
{
    defaults.setNumber(UserDefaultsKeys::CancelUnlockDelayHours, 1.0);
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    lockFor(4);
    // Captures the whole activation state so the test can show that a refused answer leaves it
    // untouched.
    const ActivationState before = model->snapshot().activation;
    prompt.answerNext(false);

    click(button("lockButton"));

    EXPECT_EQ(prompt.requests().size(), 1);
    EXPECT_EQ(model->snapshot().activation, before);
    EXPECT_EQ(view().unlockWaitSheet(), nullptr);
}

// The real dialog: a wrong password is answered by the beep and "密码错误", then the right one
// cancels the lock.
TEST_F(RootViewTest, RealPasswordDialogGuardsCancellingTheLock)
{
    ASSERT_TRUE(passwordStore.setPassword(QStringLiteral("open sesame")));
    // Must run before view() so that the view is built with the real dialog.
    useRealPasswordDialog();
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    lockFor(4);

    // type builds a step that checks it has the password dialog titled for cancelling, types the
    // given text into the field and clicks confirm.
    auto type = [](const QString& password) {
        return [password](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), QLatin1String(PasswordDialog::kDialogName));
            EXPECT_EQ(GuiTest::find<QLabel>(dialog, PasswordDialog::kTitleLabelName)->text(),
                      QStringLiteral("取消锁定"));
            QTest::keyClicks(GuiTest::find<QLineEdit>(dialog, PasswordDialog::kFieldName), password);
            GuiTest::find<QPushButton>(dialog, PasswordDialog::kConfirmButtonName)->click();
        };
    };
    // Answers the modal windows in the order they appear: a wrong password, the error alert
    // dismissed through its first button, the right password, and finally the wait sheet, closed
    // by hand.
    ModalAnswerer answerer({type(QStringLiteral("guess")),
                            [](QWidget* alert) {
                                EXPECT_EQ(qobject_cast<QMessageBox*>(alert)->text(),
                                          QStringLiteral("密码错误"));
                                qobject_cast<QMessageBox*>(alert)->buttons().first()->click();
                            },
                            type(QStringLiteral("open sesame")),
                            // Even without a delay the lock ends through a short requested
                            // unlock, shown as the wait.
                            [](QWidget* sheet) {
                                EXPECT_EQ(sheet->objectName(), QStringLiteral("unlockWaitSheet"));
                                sheet->close();
                            }});

    click(button("lockButton"));

    // The wait sheet opens once the prompt's task has run.
    EXPECT_TRUE(waitUntil([&] { return answerer.stepsLeft() == 0; }, 2000));
    // Only the wrong password beeps.
    EXPECT_EQ(beeps, 1);
    // Closing the sheet keeps the requested unlock, so ticking the shortest wait still ends
    // blocking and clears lockedUntil.
    tick(LockGuard::kShortestUnlockWaitSeconds);
    EXPECT_FALSE(model->isBlockingActive());
    EXPECT_FALSE(model->snapshot().activation.lockedUntil.has_value());
}

TEST_F(RootViewTest, ScheduleInForceDisablesTheLockAndAddHourButtons)
{
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.schedules = {dailyWindow("每日锁定", 9 * 60, 18 * 60)};
    loadedWith(snapshot);

    QAbstractButton* lock = button("lockButton");
    // While the 9:00 to 18:00 window covers the 10:00 start, the lock button and the add-hour
    // button are both disabled, and the lock button carries a schedule tooltip.
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_EQ(lock->toolTip(), QStringLiteral("计划锁定中，请到计划页关闭或调整计划"));
    EXPECT_FALSE(button("addHourButton")->isEnabled());

    // Once the window ends (18:00 local), both come back.
    tick(8 * kHour);
    EXPECT_TRUE(lock->isEnabled());
    // Once the window has closed, the lock button's tooltip returns to its usual text.
    EXPECT_EQ(lock->toolTip(), QStringLiteral("开始或取消锁定"));
    EXPECT_TRUE(button("addHourButton")->isEnabled());
}

// Unlock wait

TEST_F(RootViewTest, UnlockWaitClosesWhenTheClockReachesItsEnd)
{
    // A half-hour delay on a 4-hour lock gives a 30-minute wait, which the countdown shows as
    // 00:30:00.
    defaults.setNumber(UserDefaultsKeys::CancelUnlockDelayHours, 0.5);
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    lockFor(4);
    prompt.answerNext(true);
    click(button("lockButton"));
    UnlockWaitView* sheet = view().unlockWaitSheet();
    ASSERT_NE(sheet, nullptr);
    auto* countdown = find<QLabel>(sheet, "unlockWaitCountdown");
    EXPECT_EQ(countdown->text(), QStringLiteral("00:30:00"));

    // 1.5 s before the end the countdown shows 00:00:02, so the remaining time is rounded up to
    // whole seconds.
    tickMilliseconds(30 * kMinute * 1000 - 1500);
    EXPECT_EQ(countdown->text(), QStringLiteral("00:00:02"));
    ASSERT_NE(view().unlockWaitSheet(), nullptr);

    // The last 1.5 s reaches the end exactly: the sheet closes and the view clears its wait time.
    tickMilliseconds(1500);
    EXPECT_EQ(view().unlockWaitSheet(), nullptr);
    EXPECT_FALSE(view().unlockWaitUntil().has_value());
    // The model's own clock ended the lock at the same instant.
    EXPECT_FALSE(model->isBlockingActive());
}

TEST_F(RootViewTest, ClosingTheUnlockWaitByHandKeepsTheRequestedUnlock)
{
    defaults.setNumber(UserDefaultsKeys::CancelUnlockDelayHours, 1.0);
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    lockFor(4);
    prompt.answerNext(true);
    click(button("lockButton"));
    ASSERT_NE(view().unlockWaitSheet(), nullptr);

    // Closing the sheet by hand only takes it away. pendingUnlockUntil and the view's
    // unlockWaitUntil stay at the start time plus one hour, and the unlock still happens then.
    click(find<QWidget>(view().unlockWaitSheet(), "unlockWaitCloseButton"));

    EXPECT_EQ(view().unlockWaitSheet(), nullptr);
    EXPECT_EQ(model->snapshot().activation.pendingUnlockUntil, at(kHour));
    EXPECT_EQ(view().unlockWaitUntil(), at(kHour));
    tick(kHour);
    EXPECT_FALSE(view().unlockWaitUntil().has_value());
    EXPECT_FALSE(model->isBlockingActive());
}

// Time text and add-hour

TEST_F(RootViewTest, TimeTextRoundsTheRemainingLockUpToWholeSeconds)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    lockFor(4);
    // 4 h − 39 min 49.8 s = 3 h 20 min 10.2 s left.
    tickMilliseconds((39 * kMinute + 49) * 1000 + 800);
    // 10.2 s rounds up to 11. The label and view().timeText() give the same text, and the label
    // uses a 28-pixel font.
    EXPECT_EQ(timeText(), QStringLiteral("03:20:11"));
    EXPECT_EQ(view().timeText(), QStringLiteral("03:20:11"));
    EXPECT_EQ(find<QLabel>(&view(), "timeText")->font().pixelSize(), 28);

    // 200 ms later exactly 10 s remain, which shows as 10 because nothing is left to round.
    tickMilliseconds(200);
    EXPECT_EQ(timeText(), QStringLiteral("03:20:10"));
}

TEST_F(RootViewTest, AddHourStopsAtFortyEightHours)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    view();
    // A 47.5-hour lock leaves room for less than one more hour, yet the button is still enabled.
    lockFor(47.5);
    QAbstractButton* addHour = button("addHourButton");
    EXPECT_TRUE(addHour->isEnabled());
    EXPECT_EQ(addHour->toolTip(), QStringLiteral("增加 1 小时锁定时间"));

    tick(1);
    click(addHour);

    // 47.5 h less a second, plus one, capped: a new end 48 h from now.
    EXPECT_EQ(model->snapshot().activation.lockedUntil, at(1 + 48 * kHour));
    // The visible duration reads the 48-hour cap and the button disables. A further click leaves
    // lockedUntil unchanged.
    EXPECT_DOUBLE_EQ(view().visibleDurationHours(), 48.0);
    EXPECT_FALSE(addHour->isEnabled());
    click(addHour);
    EXPECT_EQ(model->snapshot().activation.lockedUntil, at(1 + 48 * kHour));
}

TEST_F(RootViewTest, AddHourWithoutBlockingStartsTheChosenLengthPlusOne)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    pressSliderAt(2);
    EXPECT_EQ(button("addHourButton")->toolTip(), QStringLiteral("增加 1 小时"));

    // With no lock running, add-hour starts a lock of the slider's 2 hours plus one, ending at the
    // start time plus 3 hours. Its tooltip differs from the one shown during a lock.
    click(button("addHourButton"));

    EXPECT_EQ(model->snapshot().activation.lockedUntil, at(3 * kHour));
}

// Add prompt

TEST_F(RootViewTest, AddPromptKeepsAddDisabledForBlanks)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    view().showAddSite();
    AddSitePrompt* addPrompt = view().addSitePrompt();
    ASSERT_NE(addPrompt, nullptr);
    EXPECT_EQ(addPrompt->field()->placeholderText(), QStringLiteral("例如 youtube.com"));

    // Each row's text is set straight into the field. The add button is enabled only when
    // something other than whitespace remains; tabs, line breaks and the ideographic space U+3000
    // all count as whitespace.
    const struct
    {
        const char* name;
        QString text;
        bool enabled;
    } rows[] = {
        {"empty", QString(), false},
        {"spaces", QStringLiteral("   "), false},
        {"tabs and line breaks", QStringLiteral("\t\n \r\n"), false},
        {"ideographic space", QStringLiteral("\u3000"), false},
        {"domain with blanks around", QStringLiteral("  example.org \n"), true},
        {"one letter", QStringLiteral("a"), true},
    };
    for (const auto& row : rows) {
        addPrompt->field()->setText(row.text);
        EXPECT_EQ(addPrompt->addButton()->isEnabled(), row.enabled) << row.name;
    }
}

TEST_F(RootViewTest, AddPromptHandsTheTypedTextToTheModel)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    const qsizetype before = model->snapshot().sites.size();

    click(button("addSiteButton"));
    AddSitePrompt* addPrompt = view().addSitePrompt();
    ASSERT_NE(addPrompt, nullptr);
    // Either kind of modality is accepted: modal through setModal, or through a window modality
    // other than none.
    EXPECT_TRUE(addPrompt->isModal() || addPrompt->windowModality() != Qt::NonModal);
    // The typed text keeps its surrounding spaces and capitals on its way to the model.
    QTest::keyClicks(addPrompt->field(), QStringLiteral("  News.Example.ORG  "));
    click(find<QPushButton>(addPrompt, "addSiteAddButton"));

    // Adding closes the prompt, and the model gains exactly one site.
    EXPECT_EQ(view().addSitePrompt(), nullptr);
    ASSERT_EQ(model->snapshot().sites.size(), before + 1);
    // The model's normaliser took it from there.
    EXPECT_EQ(model->snapshot().sites.last().domain, QStringLiteral("news.example.org"));
    // The added site has includesSubdomains set.
    EXPECT_TRUE(model->snapshot().sites.last().includesSubdomains);
}

TEST_F(RootViewTest, CancellingTheAddPromptAddsNothingAndStartsEmptyNextTime)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    const BlockConfigurationSnapshot before = model->snapshot();

    click(button("addSiteButton"));
    QTest::keyClicks(view().addSitePrompt()->field(), QStringLiteral("example.org"));
    click(find<QPushButton>(view().addSitePrompt(), "addSiteCancelButton"));
    // Cancel closes the prompt, and the snapshot equals the one taken before.
    EXPECT_EQ(view().addSitePrompt(), nullptr);
    EXPECT_EQ(model->snapshot(), before);

    // Reopening gives an empty field with add disabled, so text typed before is not kept.
    click(button("addSiteButton"));
    ASSERT_NE(view().addSitePrompt(), nullptr);
    EXPECT_TRUE(view().addSitePrompt()->field()->text().isEmpty());
    EXPECT_FALSE(view().addSitePrompt()->addButton()->isEnabled());
}

// Website list and remove

TEST_F(RootViewTest, WebsiteListShowsShortNamesInDomainOrder)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    // The sample's three domains show as short names, in domain order.
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("reddit"), QStringLiteral("x"), QStringLiteral("youtube")}));

    // The screen reader and the tooltip get the whole domain.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(websiteList());
    ASSERT_NE(list, nullptr);
    // Each row gives its full domain as its accessible name and as its tooltip.
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("reddit.com"));
    EXPECT_EQ(websiteList()->model()->index(2, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("youtube.com"));
}

TEST(WebsiteRowNames, DisplayNameTakesTheFirstLabelWithoutWww)
{
    const struct
    {
        const char* domain;
        const char* shown;
    } rows[] = {
        {"www.youtube.com", "youtube"},   {"youtube.com", "youtube"}, {"m.youtube.com", "m"},
        {"news.www.example.org", "news"}, {"www.", "www."},           {"...", "..."},
        {"localhost", "localhost"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WebsiteRow::displayName(QString::fromLatin1(row.domain)), QString::fromLatin1(row.shown))
            << row.domain;
}

TEST_F(RootViewTest, RemovingTheSelectedSiteClearsTheSelection)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    QAbstractButton* remove = button("removeSiteButton");
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("删除所选网站"));
    const BlockedSite reddit = model->sites().first();
    ASSERT_EQ(reddit.domain, QStringLiteral("reddit.com"));
    // A point inside the row's padding, left of the globe: the row's own background.
    const QRect first = websiteList()->visualRect(websiteList()->model()->index(0, 0));
    // A point four pixels in from the row's left edge, at mid-height, lies in the row's padding,
    // whose colour changes when the row is selected.
    const QPoint padding = first.topLeft() + QPoint(4, first.height() / 2);
    // Grabs the unselected colour first so it can be compared after selecting.
    const QColor unselected = websiteList()->viewport()->grab().toImage().pixelColor(padding);

    // Clicking the same row twice must leave it selected rather than toggle it off.
    clickRow(0);
    clickRow(0);
    EXPECT_EQ(view().selectedSiteID(), reddit.id);
    EXPECT_TRUE(websiteList()->selectionModel()->isRowSelected(0));
    // The padding pixel changes once the row is selected, so the selection is drawn across the
    // whole row.
    EXPECT_NE(websiteList()->viewport()->grab().toImage().pixelColor(padding), unselected);
    EXPECT_TRUE(remove->isEnabled());

    // Ctrl-click, which would deselect in a plain list, keeps the row too.
    const QModelIndex index = websiteList()->model()->index(0, 0);
    QTest::mouseClick(websiteList()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      websiteList()->visualRect(index).center());
    EXPECT_EQ(view().selectedSiteID(), reddit.id);

    // Removing clears the selection and disables the button again, and both the list and the model
    // drop reddit.com.
    click(remove);

    EXPECT_FALSE(view().selectedSiteID().has_value());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(websiteList()->selectionModel()->hasSelection());
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("x"), QStringLiteral("youtube")}));
    QStringList domains;
    for (const BlockedSite& site : model->sites())
        domains << site.domain;
    EXPECT_EQ(domains, (QStringList{QStringLiteral("x.com"), QStringLiteral("youtube.com")}));
}

TEST_F(RootViewTest, SelectionOfASiteThatIsGoneAfterAReloadIsDropped)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    clickRow(0);
    ASSERT_TRUE(button("removeSiteButton")->isEnabled());
    BlockConfigurationSnapshot without = model->snapshot();
    // Takes reddit.com out of the stored file without going through the model; load() then picks
    // up the change.
    without.sites.removeIf(
        [](const BlockedSite& site) { return site.domain == QStringLiteral("reddit.com"); });
    storeSnapshot(without);

    model->load();
    settle();

    // The selection pointed at a site that is no longer there, so it is dropped and the remove
    // button disables.
    EXPECT_FALSE(view().selectedSiteID().has_value());
    EXPECT_FALSE(button("removeSiteButton")->isEnabled());
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("x"), QStringLiteral("youtube")}));
}

TEST_F(RootViewTest, ArrowKeysMoveTheSelection)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    clickRow(0);
    // Down from row 0 selects the second site and keeps remove enabled.
    QTest::keyClick(websiteList(), Qt::Key_Down);
    settle();
    EXPECT_EQ(view().selectedSiteID(), model->sites().at(1).id);
    EXPECT_TRUE(button("removeSiteButton")->isEnabled());
}

TEST_F(RootViewTest, RemoveStaysDisabledDuringALockWithARowSelected)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    clickRow(0);
    lockFor(1);

    QAbstractButton* remove = button("removeSiteButton");
    EXPECT_TRUE(view().selectedSiteID().has_value());
    EXPECT_TRUE(websiteList()->selectionModel()->isRowSelected(0));
    // During a lock the selection stays, but remove is disabled with a lock tooltip. Clicking it
    // removes nothing, and the sample's three sites remain.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("锁定中不能减少屏蔽网站"));
    click(remove);
    EXPECT_EQ(model->snapshot().sites.size(), 3);
}

// 100,000 sites: rows are drawn, not built, and the list follows the model without rebuilding
// itself on every snapshot change.
TEST_F(RootViewTest, HundredThousandSitesNeedNoWidgetPerRow)
{
    constexpr int kSites = 100'000;
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.sites.clear();
    snapshot.sites.reserve(kSites);
    // Names are zero-padded to six digits, for example site000042.example, so their text order
    // matches their index and row 50 000 is site050000.example.
    for (int i = 0; i < kSites; ++i)
        snapshot.sites.append(BlockedSite{QUuid::createUuid(),
                                          QStringLiteral("site%1.example").arg(i, 6, 10, QLatin1Char('0')),
                                          true, start});
    loadedFromMemory(snapshot);
    const qsizetype widgetsBefore = view().findChildren<QWidget*>().size();

    QListView* list = websiteList();
    ASSERT_EQ(list->model()->rowCount(), kSites);
    // Fewer than 200 widgets for 100 000 rows shows the rows are not built as widgets.
    EXPECT_LT(widgetsBefore, 200);

    clickRow(50'000);
    const QUuid picked = model->sites().at(50'000).id;
    EXPECT_EQ(view().selectedSiteID(), picked);
    const int scrolledTo = list->verticalScrollBar()->value();
    EXPECT_GT(scrolledTo, 0);

    // A change that leaves the sites alone keeps the very same rows.
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    // modelReset is counted to show which snapshot changes rebuild the list. Starting and stopping
    // a lock changes the snapshot but not the sites, so no reset happens.
    lockFor(1);
    model->stopDurationLock();
    settle();
    EXPECT_EQ(resets.count(), 0);

    // Adding a site sorted before the selection moves it down a row; it stays selected by id.
    model->addSite(QStringLiteral("aaa.example"), true);
    settle();
    // aaa.example sorts before every siteNNNNNN name, so the chosen row moves from 50 000 to 50
    // 001. One reset happens, yet the selection follows the id and the scroll position is kept.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(list->model()->rowCount(), kSites + 1);
    EXPECT_EQ(view().selectedSiteID(), picked);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(50'001));
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolledTo);

    // Removing the chosen site leaves its id with no row, so rowOf returns -1. The selection
    // clears and the widget count returns to its earlier figure.
    click(button("removeSiteButton"));
    EXPECT_EQ(list->model()->rowCount(), kSites);
    EXPECT_EQ(static_cast<const WebsiteListModel*>(list->model())->rowOf(picked), -1);
    EXPECT_FALSE(view().selectedSiteID().has_value());
    EXPECT_EQ(view().findChildren<QWidget*>().size(), widgetsBefore);

    // The keyboard reaches the end, and the last row shows whole.
    clickRow(10);
    // End moves the selection to the last site and scrolls until that row's whole rectangle lies
    // inside the viewport.
    QTest::keyClick(list, Qt::Key_End);
    settle();
    EXPECT_EQ(view().selectedSiteID(), model->sites().last().id);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(kSites - 1, 0))));
}

// Tabs and settings

TEST_F(RootViewTest, TabsSwitchTheContent)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    const struct
    {
        const char* button;
        FocusTab tab;
        const char* content;
    } rows[] = {
        {"tabButton1", FocusTab::plans, "scheduleList"},
        {"tabButton2", FocusTab::applications, "applicationList"},
        {"tabButton0", FocusTab::websites, "websiteList"},
    };
    // Each tab button sets selectedTab and shows its own content widget. The rows visit plans,
    // then applications, then go back to websites.
    for (const auto& row : rows) {
        click(button(row.button));
        EXPECT_EQ(view().selectedTab(), row.tab) << row.button;
        EXPECT_TRUE(find<QWidget>(&view(), row.content)->isVisible()) << row.content;
    }
    EXPECT_EQ(button("tabButton0")->text(), QStringLiteral("网站"));
    EXPECT_EQ(button("tabButton1")->text(), QStringLiteral("计划"));
    EXPECT_EQ(button("tabButton2")->text(), QStringLiteral("应用"));
}

TEST_F(RootViewTest, SettingsOpenAsAWindowModalSheetThatFollowsTheLock)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    click(button("settingsButton"));
    AppSettingsView* sheet = view().settingsSheet();
    ASSERT_NE(sheet, nullptr);
    // The settings sheet is window-modal and has the view as its parent.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &view());
    EXPECT_TRUE(find<QWidget>(sheet, "cancelDelaySlider")->isEnabled());

    // Starting a lock disables the cancel-delay slider in the sheet that is already open, so the
    // sheet follows the lock while it is shown.
    lockFor(1);
    EXPECT_FALSE(find<QWidget>(sheet, "cancelDelaySlider")->isEnabled());

    // The browsers section replaced the way to the accessibility settings.
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("browsersSection")), nullptr);

    // Done closes the sheet, and the view stops holding it.
    click(find<QPushButton>(sheet, "settingsDoneButton"));
    EXPECT_EQ(view().settingsSheet(), nullptr);
}

TEST_F(RootViewTest, AnUnreadableStoredFileIsShownAboveTheTabs)
{
    // Stores and loads a readable file first, so that a last good configuration exists; the notice
    // starts hidden.
    storeSnapshot(enabledSnapshot());
    model->load();
    auto* notice = find<QLabel>(&view(), "storedConfigurationNotice");
    EXPECT_FALSE(notice->isVisible());

    // Appending bytes makes the stored file unreadable. Reloading then shows the notice, whose
    // text says the last configuration read successfully is still in force.
    QFile file(configurationPath);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("garbage");
    file.close();
    model->load();
    settle();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("配置文件无法读取，正在执行上次成功读取的配置"));
}
