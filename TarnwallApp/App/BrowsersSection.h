#pragma once

#include "BrowserConnections.h"

#include <QFrame>
#include <QTimer>

class QLabel;
class QVBoxLayout;

// The settings sheet's browsers section: one row per supported browser found on this computer,
// its state in plain words, kept up to date while the sheet is open, and a button that
// connects it for this user.
class BrowsersSection : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kRefreshIntervalMs = 1000;

    explicit BrowsersSection(BrowserConnections connections, QWidget* parent = nullptr);

    void refresh();

private:
    void connectBrowser(const SupportedBrowser& browser);

    BrowserConnections m_connections;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_message = nullptr;
    QList<BrowserState> m_shown;
    QTimer m_timer;
};
