#pragma once

#include "Platform/linux/DevToolsConnection.h"
#include "Platform/linux/DevToolsEndpoint.h"
#include "Platform/linux/DevToolsNavigationGuard.h"
#include "Platform/linux/ReconnectBackoff.h"
#include "Shared/Result.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// One running browser seen through its DevTools endpoint, over one persistent connection. What
// a look needs (every tab's address, whether it is visible and has the focus, which was active
// last) is kept from the browser's own reports as they arrive, so a look makes no round trip
// and never waits. Connecting happens in the background; an attempt that fails, or a
// connection that drops, is tried again after a back-off, and each change of state is logged
// once.
class DevToolsBrowser : public QObject
{
    Q_OBJECT

public:
    struct Tab
    {
        QString targetId;
        QString url;
        bool isVisible = false;
        bool hasFocus = false;
    };

    // How long one connection attempt may take.
    static constexpr std::chrono::milliseconds kConnectLimit{2000};
    // An address sent to a tab counts as shown until the tab reports another, or for this long
    // if it never does (a page that holds on to the tab), so that a look then sees it again.
    static constexpr std::chrono::milliseconds kNavigationGrace{2000};

    explicit DevToolsBrowser(qint64 processIdentifier, QObject* parent = nullptr);

    qint64 processIdentifier() const { return m_processIdentifier; }
    bool isConnected() const { return m_connection.isOpen(); }
    // Why it is not connected (empty while connected or before the first attempt).
    const QString& problem() const { return m_problem; }

    // Starts connecting to the endpoint (first asking the browser for its WebSocket path when
    // only the port is known), unless connected, connecting, or still waiting out a back-off.
    void connectTo(const DevToolsEndpoint& endpoint);
    // A failure found before any attempt (no endpoint to connect to): counted and logged as an
    // attempt's.
    void noteFailure(const QString& problem);
    // Whether the back-off lets a new attempt (or a new look for the endpoint) start now.
    bool mayTry() const { return m_backoff.mayTry(now()); }

    // The page tabs, the most recently active first, as the browser last reported them.
    QList<Tab> pageTabs() const;
    // Starts loading an address in the tab, as if typed; until the tab reports an address, a
    // look sees this one.
    Result<void> navigate(const QString& targetId, const QString& url);

    DevToolsConnection& connection() { return m_connection; }
    DevToolsNavigationGuard& navigationGuard() { return m_guard; }

private:
    struct TabState
    {
        QString url;
        QString sessionId;
        bool isVisible = false;
        bool hasFocus = false;
        // Higher for a tab active more recently.
        qint64 rank = 0;
        QString sentURL;
        QElapsedTimer sentAt;
    };

    void handleOpened();
    void handleFailed(const QString& reason);
    void handleClosed(const QString& reason);
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void handleReport(const QString& sessionId, const QString& payload);
    void handleAttached(const QJsonObject& params);
    void readActivationOrder();
    void setState(const QString& problem);
    void scheduleRetry(const QString& problem);
    qint64 now() const { return m_clock.elapsed(); }

    qint64 m_processIdentifier;
    DevToolsEndpoint m_endpoint;
    DevToolsConnection m_connection;
    ReconnectBackoff m_backoff;
    QElapsedTimer m_clock;
    QTimer m_retry;
    bool m_isResolving = false;
    QString m_problem;
    // The state last logged: a problem, or empty once connected; null before anything was.
    QString m_loggedState;
    QHash<QString, TabState> m_tabs;
    qint64 m_nextRank = 1;
    // After the connection, so that it goes first.
    DevToolsNavigationGuard m_guard;
};
