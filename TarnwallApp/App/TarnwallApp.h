#pragma once

#include "BrowserConnections.h"
#include "PasswordPrompt.h"
#include "Platform/UserDefaults.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"

#include <QObject>

#include <functional>
#include <memory>

class AppDelegate;
class MainWindow;
class MenuBarContent;
class OpenDoorsWatch;
class PasswordStore;
class QSessionManager;
class QSystemTrayIcon;
class RootView;
class StatusStrip;
class StrictStatusWatch;

// The application as a whole: one model for the whole run, the main window with its content, the
// tray icon with its menu, and the quit guard. Every showing of the window hands the model to the
// guard, has the agent installed or refreshed, and then loads the configuration.
class TarnwallApp : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        AppViewModel::Dependencies model;
        std::unique_ptr<UserDefaults> userDefaults;
        // Answers the guarded actions; when absent, the real password dialog on the main window.
        std::unique_ptr<PasswordPrompt> passwordPrompt;
        // Installs or refreshes the background agent without waiting for it.
        std::function<void()> installAgent;
        // "后台代理：…" for the settings sheet; when absent the sheet does not mention the agent.
        std::function<QString()> agentStatus;
        // Ends the application after a granted quit.
        std::function<void()> quit;
        // The browsers the settings sheet shows and connects.
        BrowserConnections browsers;
        // Whether the desktop shows tray icons. Without a tray, the main window carries the tray
        // menu's state lines, switch and pause in a strip.
        bool hasSystemTray = true;
        // Tests without a desktop leave the tray icon itself out.
        bool showsTrayIcon = true;
        // The strict-mode service's socket; empty: strict mode is not looked at.
        QString strictModeSocket;
    };

    explicit TarnwallApp(Services services, QObject* parent = nullptr);
    ~TarnwallApp() override;

    // Shows the main window; start-up continues from its showing.
    void start();
    void showMainWindow();
    // A request to quit from the shortcut or the tray: granted only through the quit guard.
    void requestQuit();

    AppViewModel& viewModel() { return *m_viewModel; }
    AppDelegate& delegate() { return *m_delegate; }
    MainWindow& mainWindow() { return *m_mainWindow; }
    RootView& rootView() { return *m_rootView; }
    MenuBarContent& menuBarContent() { return *m_menuBarContent; }
    PasswordStore& passwordStore() { return *m_passwordStore; }
    // Null when the tray is not shown.
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // Null when the desktop has a tray.
    StatusStrip* statusStrip() const { return m_statusStrip; }
    // The symbol the tray icon shows now.
    const QString& trayIconName() const { return m_trayIconName; }

private:
    void onAppear();
    void refreshTrayIcon();
    void commitData(QSessionManager& manager);

    std::unique_ptr<UserDefaults> m_userDefaults;
    std::unique_ptr<PasswordStore> m_passwordStore;
    std::unique_ptr<AppViewModel> m_viewModel;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<PasswordPrompt> m_passwordPrompt;
    std::unique_ptr<AppDelegate> m_delegate;
    RootView* m_rootView = nullptr;
    std::unique_ptr<MenuBarContent> m_menuBarContent;
    QSystemTrayIcon* m_trayIcon = nullptr;
    StatusStrip* m_statusStrip = nullptr;
    StrictStatusWatch* m_strictWatch = nullptr;
    OpenDoorsWatch* m_openDoorsWatch = nullptr;
    QString m_trayIconName;
    std::function<void()> m_installAgent;
    std::function<void()> m_quit;
};
