#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>

class QTcpSocket;
class QWebSocket;

// A browser's DevTools endpoint on loopback, as much of it as the bridge uses: the HTTP target
// list and version, and on the browser WebSocket attaching to a tab, describing it and
// navigating it.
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

    QList<Target> targets;
    // Answers are held back this long.
    int answerDelayMs = 0;
    // Whether a navigation ever gets to show its page.
    bool commitsNavigations = true;

    // "Method sessionTarget" for every command received, e.g. "Runtime.evaluate tab-2".
    QStringList commands;
    // targetId → the last address navigated to.
    QHash<QString, QString> navigations;
    int webSocketConnections = 0;

private:
    void handleConnection();
    void handleRequest(QTcpSocket* socket);
    void handleCommand(QWebSocket* socket, const QString& text);
    Target* target(const QString& id);

    QTcpServer m_server;
    QWebSocketServer m_webSockets;
    QList<QWebSocket*> m_sockets;
    int m_loaders = 0;
};
