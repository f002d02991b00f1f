#include "LoopbackPageServer.h"

#include <QTcpSocket>

LoopbackPageServer::LoopbackPageServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool LoopbackPageServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackPageServer::url(const QString& host, const QString& path) const
{
    return QStringLiteral("http://") + host + u':' + QString::number(port()) + path;
}

void LoopbackPageServer::answer(QTcpSocket* socket)
{
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->read(end + 4);

    Request request;
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.path = first.value(1);
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("host:"))
            request.host = line.mid(5).trimmed();
    }
    requests.append(request);

    const QByteArray name = request.host.left(request.host.lastIndexOf(':'));
    const QByteArray body = request.path == "/favicon.ico"
                                ? QByteArray()
                                : "<!doctype html><html><head><title>" + name + "</title></head><body><p>" +
                                      name + "</p></body></html>";
    const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n" + body);
    // Pipelined requests on the same connection.
    if (socket->bytesAvailable() > 0)
        answer(socket);
}
