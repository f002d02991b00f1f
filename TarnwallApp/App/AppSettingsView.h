#pragma once

#include "BrowserConnections.h"

#include <QDialog>

#include <functional>

class CancelDelaySetting;
class PasswordStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class ToggleSwitch;
class UserDefaults;

// The settings sheet: the cancel delay, whether browsers Tarnwall cannot reach are closed
// outside a lock, the settings password and the browsers, each with its connection. Its fields
// and message start afresh each time it opens.
class StrictStatusWatch;

class AppSettingsView : public QDialog
{
    Q_OBJECT

public:
    AppSettingsView(CancelDelaySetting& cancelUnlockDelayHours, bool isLockActive,
                    BrowserConnections browsers, PasswordStore& passwordStore, UserDefaults& userDefaults,
                    QWidget* parent = nullptr);

    // The strict-mode section, placed before the agent's; without a watch it says strict mode is
    // not available.
    void addStrictModeSection(StrictStatusWatch* watch, const QString& userName);
    // Handed in again whenever the main window redraws.
    void setLockActive(bool isLockActive);
    // "后台代理：…": whether the background agent runs and who keeps it running.
    void setAgentStatus(const QString& text);
    // Empty while none was handed in.
    QString agentStatus() const;

    const QString& passwordStatusMessage() const { return m_passwordStatusMessage; }
    bool isPasswordStatusError() const { return m_isPasswordStatusError; }

    // "立即", "30 分钟", "1 小时", "1 小时 15 分钟".
    static QString delayText(double hours);

private:
    QWidget* makeCancelDelaySection();
    QWidget* makeBrowserClosingSection();
    QWidget* makePasswordSection();
    QWidget* makeAgentSection();
    void savePassword();
    void removePassword();
    void setPasswordStatus(const QString& message, bool isError);
    void clearPasswordFields();
    void refreshCancelDelay();
    void refreshBrowserClosing();
    void refreshPasswordSection();
    void fitHeightToContent();

    CancelDelaySetting& m_cancelUnlockDelayHours;
    bool m_isLockActive = false;
    PasswordStore& m_passwordStore;
    UserDefaults& m_userDefaults;
    QString m_passwordStatusMessage;
    bool m_isPasswordStatusError = false;

    QWidget* m_header = nullptr;
    QWidget* m_sections = nullptr;
    QSlider* m_delaySlider = nullptr;
    QLabel* m_delayValue = nullptr;
    QLabel* m_delayNote = nullptr;
    ToggleSwitch* m_closingSwitch = nullptr;
    QLabel* m_passwordState = nullptr;
    QLineEdit* m_currentPassword = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirmPassword = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_agentSection = nullptr;
    QLabel* m_agentStatus = nullptr;
};
