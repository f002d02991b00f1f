#pragma once

#include <QList>
#include <QMenu>

class AppViewModel;
class BlockingSwitch;
class PasswordPrompt;

// The tray icon's menu: the blocking state in two lines, switching blocking on or off, a
// 15-minute pause and the first rules in force; then opening the window and quitting, since the
// desktop has no other way back to a closed window. It follows the model on every change.
class MenuBarContent : public QMenu
{
    Q_OBJECT

public:
    static constexpr int kMaximumRuleLines = 5;
    static constexpr int kMaximumOpenDoorLines = 2;

    MenuBarContent(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, QWidget* parent = nullptr);

    QAction* statusTitleAction() const { return m_statusTitle; }
    QAction* statusSubtitleAction() const { return m_statusSubtitle; }
    // "无法拦截：Chromium", shown while a running browser cannot be reached.
    QAction* unreachableBrowsersAction() const { return m_unreachable; }
    // "严格模式：保持到 HH:mm" while the strict-mode service holds a lock of this user's.
    QAction* strictModeAction() const { return m_strictMode; }
    // Empty: no hold, the line is hidden.
    void setStrictModeLine(const QString& line);
    // During a lock, the ways past the extension that stay open ("无痕窗口未拦截：Chromium").
    void setOpenDoorsLines(const QStringList& lines);
    QList<QAction*> openDoorsActions() const { return m_openDoors; }
    QAction* toggleAction() const { return m_toggle; }
    QAction* pauseAction() const { return m_pause; }
    // The rule lines in use, in order.
    QList<QAction*> visibleRuleActions() const;
    QAction* openWindowAction() const { return m_openWindow; }
    QAction* quitAction() const { return m_quit; }

Q_SIGNALS:
    void openWindowRequested();
    void quitRequested();

private:
    void refresh();

    AppViewModel& m_viewModel;
    BlockingSwitch* m_switch = nullptr;
    QAction* m_statusTitle = nullptr;
    QAction* m_statusSubtitle = nullptr;
    QAction* m_unreachable = nullptr;
    QAction* m_strictMode = nullptr;
    QList<QAction*> m_openDoors;
    QAction* m_toggle = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_rulesSeparator = nullptr;
    QList<QAction*> m_rules;
    QAction* m_openWindow = nullptr;
    QAction* m_quit = nullptr;
};
