/*
 * Implements PasswordPrompt with Qt dialogs. requestPassword skips asking when the store has no
 * password; otherwise it loops through askOnce, verify, and then a beep and an error alert, until
 * an entry is accepted or the user cancels. Each attempt builds a fresh modal dialog on the stack,
 * so no text from an earlier attempt remains in the field. Widgets carry the header's fixed object
 * names.
 */
#include "PasswordDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kFieldWidth = 280;
constexpr int kFieldHeight = 26;
constexpr int kIconSize = 64;
} // namespace

// Delegates with QApplication::beep as the beep.
PasswordDialog::PasswordDialog(const PasswordStore& store, QWidget* parent)
    : PasswordDialog(store, &QApplication::beep, parent)
{}

PasswordDialog::PasswordDialog(const PasswordStore& store, std::function<void()> beep, QWidget* parent)
    : m_store(store), m_beep(std::move(beep)), m_parent(parent)
{}

bool PasswordDialog::requestPassword(const QString& title, const QString& message)
{
    // With no password stored, the guarded operation goes ahead without any dialog.
    if (!m_store.isPasswordSet())
        return true;
    // No limit on attempts: only the right password or a cancel ends the loop.
    for (;;) {
        const std::optional<QString> entered = askOnce(title, message);
        if (!entered)
            return false;
        // A stored password that has meanwhile become incomplete lets the entry through.
        if (m_store.verify(*entered))
            return true;
        m_beep();
        showWrongPassword();
    }
}

std::optional<QString> PasswordDialog::askOnce(const QString& title, const QString& message)
{
    // A stack dialog: exec runs a local event loop, and the child widgets go with the dialog when
    // askOnce returns, after the field's text has been read.
    QDialog dialog(m_parent);
    dialog.setObjectName(QLatin1String(kDialogName));
    dialog.setWindowTitle(QStringLiteral("Tarnwall"));
    dialog.setModal(true);

    auto* icon = new QLabel(&dialog);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* titleLabel = new QLabel(title, &dialog);
    titleLabel->setObjectName(QLatin1String(kTitleLabelName));
    // Plain text, so a title or message containing markup shows as typed.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);

    auto* messageLabel = new QLabel(message, &dialog);
    messageLabel->setObjectName(QLatin1String(kMessageLabelName));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);

    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QLatin1String(kFieldName));
    field->setEchoMode(QLineEdit::Password);
    field->setFixedSize(kFieldWidth, kFieldHeight);
    field->setPlaceholderText(QCoreApplication::translate("PasswordDialog", "输入密码"));

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* confirm = buttons->addButton(QCoreApplication::translate("PasswordDialog", "确认"),
                                              QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QLatin1String(kConfirmButtonName));
    // The default button, so Enter in the field accepts.
    confirm->setDefault(true);
    QPushButton* cancel = buttons->addButton(QCoreApplication::translate("PasswordDialog", "取消"),
                                             QDialogButtonBox::RejectRole);
    cancel->setObjectName(QLatin1String(kCancelButtonName));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* text = new QVBoxLayout;
    text->addWidget(titleLabel);
    text->addWidget(messageLabel);
    text->addWidget(field);
    text->addWidget(buttons);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(icon);
    layout->addLayout(text);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Focus goes to the field, and the dialog is raised and activated before exec, so typing can
    // start at once.
    field->setFocus();
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Escape, Cancel and closing the window all give Rejected, which counts as a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

void PasswordDialog::showWrongPassword()
{
    // Blocks until dismissed; requestPassword then asks again.
    QMessageBox alert(m_parent);
    alert.setObjectName(QLatin1String(kWrongPasswordAlertName));
    alert.setWindowTitle(QStringLiteral("Tarnwall"));
    alert.setIcon(QMessageBox::Critical);
    alert.setText(QCoreApplication::translate("PasswordDialog", "密码错误"));
    alert.setInformativeText(QCoreApplication::translate("PasswordDialog", "请重新输入设置密码。"));
    alert.setTextFormat(Qt::PlainText);
    alert.addButton(QCoreApplication::translate("PasswordDialog", "好"), QMessageBox::AcceptRole);
    alert.exec();
}
