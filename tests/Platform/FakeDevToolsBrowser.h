#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>

class QTcpSocket;
class QWebSocket;

// A browser's DevTools endpoint on loopback, as much of it as the bridge uses: the HTTP target
// list and version, and on the browser WebSocket the targets' reports, attaching to them, their
// pages' reports of visibility and focus, and navigating them. It can also misbehave as a
// broken browser does.
class FakeDevToolsBrowser : public QObject
{
    Q_OBJECT

public:
    struct Target
    {
        QString id;
        QString type = QStringLiteral("page");
        QString url;
        QString visibilityState = QStringLiteral("hidden");
        bool hasFocus = false;
        // The page never answers what it is asked (a modal dialog, a busy script).
        bool isUnresponsive = false;
    };

    static inline const QString kBrowserPath = QStringLiteral("/devtools/browser/fake-1");

    FakeDevToolsBrowser();
    ~FakeDevToolsBrowser() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // Closes the port and every connection, as a browser that is killed.
    void stop();
    // Closes every connection but keeps the port open, as a browser that drops its clients.
    void dropConnections();
    // Sends a protocol event on every connection (to a page session when sessionId is set).
    void sendEvent(const QString& method, const QJsonObject& params, const QString& sessionId = {});
    // The tab's page reports its visibility and focus, as it does when they change.
    void reportTabState(const QString& targetId);

    QList<Target> targets;
    // Answers are held back this long.
    int answerDelayMs = 0;
    // Whether a navigation ever gets to show its page.
    bool commitsNavigations = true;
    // Whether the new document commits before Page.navigate is answered rather than after.
    bool commitsBeforeAnswering = false;
    // Accepts each WebSocket and closes it at once.
    bool closesConnectionsAtOnce = false;
    // Closes each HTTP answer halfway through its announced length.
    bool truncatesHttpAnswers = false;
    // Answers with these ids (given the command's own) are sent before each real answer.
    std::function<QList<QJsonValue>(qint64 id)> strayAnswerIds;

    // "Method sessionTarget" for every command received, e.g. "Runtime.evaluate tab-2".
    QStringList commands;
    // targetId → the last address navigated to.
    QHash<QString, QString> navigations;
    int webSocketConnections = 0;
    int httpRequests = 0;

private:
    void handleConnection();
    void handleRequest(QTcpSocket* socket);
    void handleCommand(QWebSocket* socket, const QString& text);
    Target* target(const QString& id);
    static QJsonObject targetInfo(const Target& target);

    QTcpServer m_server;
    QWebSocketServer m_webSockets;
    QList<QWebSocket*> m_sockets;
    int m_loaders = 0;
};
