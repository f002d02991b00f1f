/*
 * Drives PasswordDialog's modal loop with a ModalAnswerer, which runs one scripted step for each
 * modal window that appears, in order. Steps find widgets by the object names PasswordDialog
 * exposes, type into the field and press buttons. When a button is missing, clickOrClose closes
 * the window instead, so a broken layout fails the test rather than leaving a modal open. The
 * fixture keeps passwords in memory and counts beeps through the callback it hands to the dialog.
 */
#include "TarnwallApp/App/PasswordDialog.h"
#include "tests/support/InMemoryUserDefaults.h"
#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void clickOrClose(QWidget* window, QPushButton* button, const char* what)
{
    if (!button) {
        ADD_FAILURE() << "no " << what << " in " << window->objectName().toStdString();
        window->close();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

ModalAnswerer::Step enterPassword(const QString& text)
{
    return [text](QWidget* window) {
        EXPECT_EQ(window->objectName(), QLatin1String(PasswordDialog::kDialogName));
        auto* field = window->findChild<QLineEdit*>(QLatin1String(PasswordDialog::kFieldName));
        if (field) {
            EXPECT_TRUE(field->text().isEmpty()) << "every round starts with an empty field";
            QTest::keyClicks(field, text);
        }
        clickOrClose(window,
                     window->findChild<QPushButton*>(QLatin1String(PasswordDialog::kConfirmButtonName)),
                     "confirm button");
    };
}

ModalAnswerer::Step cancel()
{
    return [](QWidget* window) {
        clickOrClose(window,
                     window->findChild<QPushButton*>(QLatin1String(PasswordDialog::kCancelButtonName)),
                     "cancel button");
    };
}

ModalAnswerer::Step dismissWrongPasswordAlert()
{
    return [](QWidget* window) {
        // The second window must be a QMessageBox. Any other window fails the step and is closed.
        auto* alert = qobject_cast<QMessageBox*>(window);
        if (!alert) {
            ADD_FAILURE() << "expected the wrong-password alert, got " << window->objectName().toStdString();
            window->close();
            return;
        }
        EXPECT_EQ(alert->objectName(), QLatin1String(PasswordDialog::kWrongPasswordAlertName));
        EXPECT_EQ(alert->icon(), QMessageBox::Critical);
        EXPECT_EQ(alert->text(), QStringLiteral("密码错误"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("请重新输入设置密码。"));
        const QList<QAbstractButton*> buttons = alert->buttons();
        EXPECT_EQ(buttons.size(), 1);
        if (!buttons.isEmpty()) {
            EXPECT_EQ(buttons.first()->text(), QStringLiteral("好"));
        }
        // With no buttons a null is passed, so clickOrClose reports the failure and closes the
        // alert.
        clickOrClose(window, buttons.isEmpty() ? nullptr : qobject_cast<QPushButton*>(buttons.first()),
                     "\"好\" button");
    };
}

class PasswordDialogTest : public ::testing::Test
{
protected:
    InMemoryUserDefaults defaults;
    PasswordStore store{defaults};
    int beeps = 0;
    // The callback only counts calls. Each wrong entry is expected to add one.
    PasswordDialog dialog{store, [this] {
                              ++beeps;
                          }};
};
} // namespace

TEST_F(PasswordDialogTest, WithoutPasswordGrantsWithoutShowingAnything)
{
    // An empty script, so windowsSeen must stay at zero when no password is set.
    ModalAnswerer answerer({});
    EXPECT_TRUE(dialog.requestPassword(QStringLiteral("退出 Tarnwall"),
                                       QStringLiteral("请输入设置密码以退出软件。")));
    // Waits briefly so that a window shown late would still be counted.
    QTest::qWait(20);
    EXPECT_EQ(answerer.windowsSeen(), 0);
    EXPECT_EQ(beeps, 0);
}

TEST_F(PasswordDialogTest, WrongPasswordBeepsAlertsAndAsksAgainUntilRight)
{
    ASSERT_TRUE(store.setPassword(QStringLiteral("right")));
    const ModalAnswerer::Step checkLayoutThenEnterWrong = [](QWidget* window) {
        auto* title = window->findChild<QLabel*>(QLatin1String(PasswordDialog::kTitleLabelName));
        auto* message = window->findChild<QLabel*>(QLatin1String(PasswordDialog::kMessageLabelName));
        auto* field = window->findChild<QLineEdit*>(QLatin1String(PasswordDialog::kFieldName));
        auto* confirm = window->findChild<QPushButton*>(QLatin1String(PasswordDialog::kConfirmButtonName));
        auto* cancelButton =
            window->findChild<QPushButton*>(QLatin1String(PasswordDialog::kCancelButtonName));
        EXPECT_TRUE(window->isModal());
        if (title && message && field && confirm && cancelButton) {
            EXPECT_EQ(title->text(), QStringLiteral("取消锁定"));
            EXPECT_EQ(message->text(), QStringLiteral("请输入设置密码以取消当前锁定。"));
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            // The field has a fixed size of 280 by 26.
            EXPECT_EQ(field->size(), QSize(280, 26));
            EXPECT_EQ(field->placeholderText(), QStringLiteral("输入密码"));
            EXPECT_EQ(confirm->text(), QStringLiteral("确认"));
            EXPECT_TRUE(confirm->isDefault());
            EXPECT_EQ(cancelButton->text(), QStringLiteral("取消"));
        } else {
            ADD_FAILURE() << "dialog lacks a named widget";
        }
        enterPassword(QStringLiteral("wrong"))(window);
    };
    // Three windows in order: the dialog, given a wrong entry after its layout is checked; the
    // alert; and the dialog again, given the right entry. The field must be empty in each round.
    ModalAnswerer answerer(
        {checkLayoutThenEnterWrong, dismissWrongPasswordAlert(), enterPassword(QStringLiteral("right"))});

    EXPECT_TRUE(
        dialog.requestPassword(QStringLiteral("取消锁定"), QStringLiteral("请输入设置密码以取消当前锁定。")));
    EXPECT_EQ(answerer.windowsSeen(), 3);
    EXPECT_EQ(answerer.stepsLeft(), 0);
    // One wrong entry gives one beep. The right entry makes no sound.
    EXPECT_EQ(beeps, 1);
}

TEST_F(PasswordDialogTest, CancelAfterAWrongEmptyEntryRefuses)
{
    ASSERT_TRUE(store.setPassword(QStringLiteral("right")));
    // An empty entry counts as wrong when a password is set. Cancelling the second round makes
    // requestPassword return false.
    ModalAnswerer answerer({enterPassword(QString()), dismissWrongPasswordAlert(), cancel()});

    EXPECT_FALSE(
        dialog.requestPassword(QStringLiteral("暂停屏蔽"), QStringLiteral("请输入设置密码以暂停屏蔽。")));
    EXPECT_EQ(answerer.windowsSeen(), 3);
    EXPECT_EQ(answerer.stepsLeft(), 0);
    EXPECT_EQ(beeps, 1);
}
