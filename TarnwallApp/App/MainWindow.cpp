#include "MainWindow.h"

#include "TarnwallApp/Widgets/SymbolIcons.h"

#include <QAction>
#include <QShowEvent>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tarnwall"));
    setWindowIcon(SymbolIcons::applicationIcon());
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    m_quitAction = new QAction(tr("退出 Tarnwall"), this);
    m_quitAction->setObjectName(QStringLiteral("quitShortcutAction"));
    // Spelled out: not every desktop's key bindings name a quit key.
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quitAction, &QAction::triggered, this, &MainWindow::quitRequested);
    addAction(m_quitAction);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Restoring from the task bar is the window system's doing, not a new showing.
    if (!event->spontaneous())
        Q_EMIT appeared();
}
