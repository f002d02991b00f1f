#pragma once

#include <QFrame>

class AppViewModel;
class BlockingSwitch;
class PasswordPrompt;
class QLabel;
class QPushButton;
class ToggleSwitch;

// Where the desktop shows no tray icons, the main window carries what the tray menu would: the
// two state lines, the blocking switch and the 15-minute pause, with the same password rules.
class StatusStrip : public QFrame
{
    Q_OBJECT

public:
    StatusStrip(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QWidget* parent = nullptr);

    // The tray menu's strict-mode line; empty hides it.
    void setStrictModeLine(const QString& line);
    // The tray menu's lines of ways past the extension, on one line; empty hides it.
    void setOpenDoorsLine(const QString& line);

private:
    void refresh();
    void fitHeight();

    AppViewModel& m_viewModel;
    BlockingSwitch* m_switch = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_strictMode = nullptr;
    QLabel* m_openDoors = nullptr;
    ToggleSwitch* m_toggle = nullptr;
    QPushButton* m_pause = nullptr;
};
