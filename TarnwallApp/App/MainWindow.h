#pragma once

#include <QMainWindow>

// The main window's frame: its minimum size and the quit shortcut. Closing it only hides it; the
// application goes on in the tray.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 580;

    explicit MainWindow(QWidget* parent = nullptr);

    QAction* quitAction() const { return m_quitAction; }

Q_SIGNALS:
    // The window's content was shown, at start-up or after it had been closed.
    void appeared();
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* m_quitAction = nullptr;
};
