#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A web server on loopback that answers every request with a small page naming the host it
// was asked for (never to be stored, except a path starting "/kept"), except
// "/redirect?to=<percent-encoded address>", which redirects there, and
// "/link?to=<percent-encoded address>", a page that follows a link there once it loads. With the browser
// resolving every name to 127.0.0.1, any host name reaches it.
class LoopbackPageServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray host;
        QByteArray path;
    };

    LoopbackPageServer();

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // http://<host>:<port><path>
    QString url(const QString& host, const QString& path = QStringLiteral("/")) const;
    // How many requests named a host that is `host` or ends in "." + `host`.
    int requestsFor(const QByteArray& host) const;

    QList<Request> requests;

private:
    void answer(class QTcpSocket* socket);

    QTcpServer m_server;
};
