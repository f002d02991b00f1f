/*
 * Wires the whole application together. It owns the defaults, the password store, the view model,
 * the main window, the delegate that guards quitting, and the tray menu, and it uses the services
 * to decide whether a tray icon or a status strip is created. Changes from the model, the
 * open-doors watch and the strict-mode watch fan out to the tray menu and, when it exists, to the
 * strip. Start-up happens in order: start shows the window, and the window's appeared signal hands
 * the model to the delegate, installs the agent, and then posts the load. Every quit request,
 * whether from the menu, the window or the session manager, goes through the delegate's
 * applicationShouldTerminate.
 */
#include "TarnwallApp.h"

#include "AppDelegate.h"
#include "MainWindow.h"
#include "MenuBarContent.h"
#include "OpenDoorsWatch.h"
#include "PasswordDialog.h"
#include "PasswordStore.h"
#include "RootView.h"
#include "StatusStrip.h"
#include "Shared/Strict/StrictStatusText.h"
#include "Shared/Strict/StrictStatusWatch.h"
#include "TarnwallApp/Widgets/MainThreadTask.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QApplication>
#include <QSessionManager>
#include <QSystemTrayIcon>

// The password store is built from *m_userDefaults, so m_userDefaults must be declared first; the
// header declares the members in the same order as this list.
TarnwallApp::TarnwallApp(Services services, QObject* parent)
    : QObject(parent), m_userDefaults(std::move(services.userDefaults)),
      m_passwordStore(std::make_unique<PasswordStore>(*m_userDefaults)),
      m_viewModel(std::make_unique<AppViewModel>(std::move(services.model))),
      m_mainWindow(std::make_unique<MainWindow>()), m_installAgent(std::move(services.installAgent)),
      m_quit(std::move(services.quit))
{
    // Closing the window leaves the application running in the tray.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (services.passwordPrompt) {
        m_passwordPrompt = std::move(services.passwordPrompt);
    } else {
        // Dialogs belong to the main window, which has to exist first.
        m_passwordPrompt = std::make_unique<PasswordDialog>(*m_passwordStore, m_mainWindow.get());
    }
    // The delegate uses the same prompt as every other guarded action, and its alerts are parented
    // to the main window.
    m_delegate = std::make_unique<AppDelegate>(*m_passwordPrompt);
    m_delegate->setAlertParent(m_mainWindow.get());

    m_rootView = new RootView(*m_viewModel, *m_passwordPrompt, *m_passwordStore, *m_userDefaults);
    m_rootView->setAgentStatusProvider(std::move(services.agentStatus));
    // Must run before the next line, which moves services.browsers into the root view.
    m_openDoorsWatch = new OpenDoorsWatch(*m_viewModel, services.browsers.read, this);
    m_rootView->setBrowserConnections(std::move(services.browsers));
    m_mainWindow->setCentralWidget(m_rootView);
    m_mainWindow->resize(980, 680);
    connect(m_mainWindow.get(), &MainWindow::appeared, this, &TarnwallApp::onAppear);
    connect(m_mainWindow.get(), &MainWindow::quitRequested, this, &TarnwallApp::requestQuit);

    m_menuBarContent = std::make_unique<MenuBarContent>(*m_viewModel, *m_passwordPrompt);
    connect(m_menuBarContent.get(), &MenuBarContent::openWindowRequested, this, &TarnwallApp::showMainWindow);
    connect(m_menuBarContent.get(), &MenuBarContent::quitRequested, this,
            // Once the menu has closed.
            [this] { postMainThreadTask(this, [this] { requestQuit(); }); });

    // Without a tray, a strip in the main window carries the tray menu's content. With a tray,
    // m_statusStrip stays null, and the later handlers check for that.
    if (!services.hasSystemTray) {
        m_statusStrip = new StatusStrip(*m_viewModel, *m_passwordPrompt);
        m_rootView->setStatusStrip(m_statusStrip);
    }
    // showsTrayIcon matters only where a tray exists.
    if (services.hasSystemTray && services.showsTrayIcon) {
        m_trayIcon = new QSystemTrayIcon(this);
        m_trayIcon->setToolTip(QStringLiteral("Tarnwall"));
        m_trayIcon->setContextMenu(m_menuBarContent.get());
        connect(m_trayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A plain click opens the same pull-down menu.
                    if (reason == QSystemTrayIcon::Trigger)
                        m_menuBarContent->popup(QCursor::pos());
                });
    }
    // The strip has only one line, so the menu's list of lines is joined with a full-width
    // semicolon.
    connect(m_openDoorsWatch, &OpenDoorsWatch::linesChanged, this, [this](const QStringList& lines) {
        m_menuBarContent->setOpenDoorsLines(lines);
        if (m_statusStrip)
            m_statusStrip->setOpenDoorsLine(lines.join(tr("；")));
    });
    if (!services.strictModeSocket.isEmpty()) {
        m_strictWatch = new StrictStatusWatch(services.strictModeSocket, this);
        connect(m_strictWatch, &StrictStatusWatch::changed, this, [this] {
            const auto& status = m_strictWatch->status();
            // The line is empty when there is no status or no hold. An empty line hides the
            // strip's line and tells the open-doors watch that no hold is running.
            const QString line =
                status ? StrictStatusText::holdingLine(*status, Calendar::current()).value_or(QString()) : QString();
            m_menuBarContent->setStrictModeLine(line);
            if (m_statusStrip)
                m_statusStrip->setStrictModeLine(line);
            if (m_openDoorsWatch)
                m_openDoorsWatch->setStrictModeHolding(!line.isEmpty());
        });
        m_rootView->setStrictStatusWatch(m_strictWatch);
        // Starts only after the handler is connected, so every change the watch reports from then
        // on reaches it.
        m_strictWatch->start();
    }
    connect(m_viewModel.get(), &AppViewModel::snapshotChanged, this, &TarnwallApp::refreshTrayIcon);
    connect(m_viewModel.get(), &AppViewModel::nowChanged, this, &TarnwallApp::refreshTrayIcon);
    // Sets the first icon now; later calls return early unless the symbol name has changed.
    refreshTrayIcon();
    if (m_trayIcon)
        m_trayIcon->show();

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, &TarnwallApp::commitData);
}

TarnwallApp::~TarnwallApp()
{
    // The tray menu, the window and the watch of open doors go before the model they observe.
    delete m_openDoorsWatch;
    m_openDoorsWatch = nullptr;
    delete m_trayIcon;
    m_menuBarContent.reset();
    m_mainWindow.reset();
}

void TarnwallApp::start()
{
    showMainWindow();
}

void TarnwallApp::showMainWindow()
{
    m_mainWindow->show();
    // Clears only the minimized bit, which keeps a maximized or full-screen state, and adds the
    // active bit; raise and activateWindow then bring the window to the front.
    m_mainWindow->setWindowState((m_mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void TarnwallApp::onAppear()
{
    m_delegate->setViewModel(m_viewModel.get());
    if (m_installAgent)
        m_installAgent();
    // After the content is shown; skipped if the window went away before it ran.
    postMainThreadTask(this, [this] {
        if (m_mainWindow->isVisible())
            m_viewModel->load();
    });
}

void TarnwallApp::requestQuit()
{
    // m_quit runs only when the guard grants the quit and a quit callback was supplied.
    if (m_delegate->applicationShouldTerminate() && m_quit)
        m_quit();
}

void TarnwallApp::commitData(QSessionManager& manager)
{
    // The session is ending: the same guard decides whether this application lets it.
    if (manager.allowsInteraction()) {
        if (!m_delegate->applicationShouldTerminate())
            manager.cancel();
        // Releasing lets the session manager go on, whether or not cancel was called.
        manager.release();
    }
}

void TarnwallApp::refreshTrayIcon()
{
    const QString name = m_viewModel->menuBarIconName();
    // Skips the work when the symbol is unchanged. m_trayIconName is stored even without a tray
    // icon, so trayIconName still reports the symbol.
    if (name == m_trayIconName)
        return;
    m_trayIconName = name;
    if (m_trayIcon) {
        // Readable on light and dark panels alike.
        const QColor color = m_viewModel->isBlockingActive() ? Theme::tarnwallTeal() : QColor(128, 128, 128);
        m_trayIcon->setIcon(SymbolIcons::icon(name, color));
    }
}
