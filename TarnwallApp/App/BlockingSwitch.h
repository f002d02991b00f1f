#pragma once

#include <QObject>
#include <QString>

class AppViewModel;
class PasswordPrompt;

// Switching blocking on or off and the 15-minute pause, as the tray menu and the main window's
// status strip both offer them: switching off and pausing ask for the settings password first.
// Each action runs as a task of its own, so that a menu has closed before a prompt opens.
class BlockingSwitch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPauseMinutes = 15;

    BlockingSwitch(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QObject* parent = nullptr);

    void toggle();
    void pause();

    // "关闭屏蔽" while blocking is switched on, else "开启屏蔽".
    QString toggleText() const;
    // Neither a schedule in force nor a duration lock can be switched off from here.
    bool canToggle() const;
    // Why the switch is refused, in the tray's words; empty while it can be used.
    QString toggleRefusal() const;

private:
    AppViewModel& m_viewModel;
    PasswordPrompt& m_passwordPrompt;
};
