#pragma once

#include "BrowserConnections.h"

#include <QFrame>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class QLabel;
class QVBoxLayout;

// The settings sheet's browsers section: one row per supported browser found on this computer,
// its state in plain words, kept up to date while the sheet is open, and a button that
// connects it: for this user, or for Firefox ESR through one administrator prompt that it
// explains before it asks.
class BrowsersSection : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kRefreshIntervalMs = 1000;

    explicit BrowsersSection(BrowserConnections connections, QWidget* parent = nullptr);

    void refresh();

private:
    void connectBrowser(const SupportedBrowser& browser);
    void askToSetUpFirefox();
    void setUpFirefox();
    void finishSetUp();
    void say(const QString& text);

    BrowserConnections m_connections;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_message = nullptr;
    QList<BrowserState> m_shown;
    QTimer m_timer;
    // The administrator command while it runs, and the folder holding what it copies.
    QPointer<QProcess> m_setup;
    std::unique_ptr<QTemporaryDir> m_staging;
};
