#pragma once

#include "PasswordPrompt.h"
#include "PasswordStore.h"

#include <functional>

class QWidget;

// The real prompt: a modal warning dialog with a masked field, repeated after a beep and a
// "密码错误" alert until the right password is given or the user cancels.
class PasswordDialog : public PasswordPrompt
{
public:
    // Object names, so that tests find the widgets.
    static constexpr const char* kDialogName = "passwordDialog";
    static constexpr const char* kFieldName = "passwordField";
    static constexpr const char* kConfirmButtonName = "passwordConfirmButton";
    static constexpr const char* kCancelButtonName = "passwordCancelButton";
    static constexpr const char* kTitleLabelName = "passwordTitleLabel";
    static constexpr const char* kMessageLabelName = "passwordMessageLabel";
    static constexpr const char* kWrongPasswordAlertName = "wrongPasswordAlert";

    explicit PasswordDialog(const PasswordStore& store, QWidget* parent = nullptr);
    // `beep` replaces the system beep, so that tests can count it.
    PasswordDialog(const PasswordStore& store, std::function<void()> beep, QWidget* parent = nullptr);

    bool requestPassword(const QString& title, const QString& message) override;

private:
    // One round: shows the dialog and returns the entered text, or no value on cancel.
    std::optional<QString> askOnce(const QString& title, const QString& message);
    void showWrongPassword();

    const PasswordStore& m_store;
    std::function<void()> m_beep;
    QWidget* m_parent;
};
