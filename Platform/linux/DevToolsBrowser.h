#pragma once

#include "Platform/linux/DevToolsConnection.h"
#include "Platform/linux/DevToolsEndpoint.h"
#include "Platform/linux/DevToolsNavigationGuard.h"
#include "Shared/Result.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

// One running browser seen through its DevTools endpoint: one persistent connection, a page
// session per tab, and what each tab says of its visibility and focus. Everything the
// protocol sends besides answers is dispatched through connection().eventReceived.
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

    // How long a look waits for the tabs to describe themselves. A tab that takes longer (a
    // modal dialog, a busy or frozen page) counts as hidden and is not waited for again until
    // it has answered.
    static constexpr std::chrono::milliseconds kTabAnswerLimit{300};
    // A dropped connection is made again at once, a few times, before the next look tries.
    static constexpr int kReconnectAttempts = 3;
    static constexpr std::chrono::milliseconds kReconnectRetry{100};
    static constexpr std::chrono::milliseconds kReconnectLimit{1000};

    explicit DevToolsBrowser(qint64 processIdentifier, QObject* parent = nullptr);

    qint64 processIdentifier() const { return m_processIdentifier; }
    bool isConnected() const { return m_connection.isOpen(); }
    // Connects to the endpoint, first asking the browser for its WebSocket path when only the
    // port is known.
    Result<void> connectTo(const DevToolsEndpoint& endpoint, const QDeadlineTimer& deadline);

    // The page tabs, in the order of the browser's target list (the most recently activated
    // first), each with what it reported of itself.
    Result<QList<Tab>> pageTabs(const QDeadlineTimer& deadline);
    // Loads an address in the tab, as if typed; done once the tab has committed to it, so that
    // the next look sees the new address rather than the one it replaces.
    Result<void> navigate(const QString& targetId, const QString& url, const QDeadlineTimer& deadline);

    DevToolsConnection& connection() { return m_connection; }
    DevToolsNavigationGuard& navigationGuard() { return m_guard; }

private:
    Result<QList<Tab>> listPages(const QDeadlineTimer& deadline);
    Result<void> attach(const QList<Tab>& tabs, const QDeadlineTimer& deadline);
    void describe(QList<Tab>& tabs, const QDeadlineTimer& deadline);
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void forgetTargets();
    void handleClosed();
    void reconnect(int attemptsLeft);
    Result<QString> pageSession(const QString& targetId, const QDeadlineTimer& deadline);

    qint64 m_processIdentifier;
    DevToolsEndpoint m_endpoint;
    DevToolsConnection m_connection;
    // targetId → sessionId of our page session on it.
    QHash<QString, QString> m_sessions;
    // targetId → id of a description request it has not answered in time.
    QHash<QString, qint64> m_unansweredQueries;
    // sessionId → loader of the document its main frame last committed to, for the sessions
    // that report page events.
    QHash<QString, QString> m_committedLoaders;
    // After the connection, so that it goes first.
    DevToolsNavigationGuard m_guard;
};
