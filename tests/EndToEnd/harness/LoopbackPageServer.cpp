/*
 * Serves small HTML pages on a loopback port chosen by the system, recording each request's
 * method, Host header and path in requests before answering it. Each readyRead on a connection
 * calls answer(), which waits until a full head has arrived, skips any body, then answers with a
 * redirect, an auto-following link page, a 404 for the favicon or a page naming the host, and
 * calls itself again while bytes remain so pipelined requests on one connection are all answered.
 * requestsFor() counts recorded requests by host name with the port removed.
 */
#include "LoopbackPageServer.h"

#include <QTcpSocket>

LoopbackPageServer::LoopbackPageServer()
{
    // One newConnection signal may stand for several waiting connections, so all of them are taken
    // in a loop.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            // The socket deletes itself once the client disconnects; the readyRead connection goes
            // with it, so answer() is not called on a deleted socket through it.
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

int LoopbackPageServer::requestsFor(const QByteArray& host) const
{
    int count = 0;
    for (const Request& request : requests) {
        const QByteArray name = request.host.left(request.host.lastIndexOf(':'));
        // The dot keeps the match to whole labels: for host "a.example", "news.a.example:80"
        // counts but "ba.example:80" does not.
        if (name == host || name.endsWith(QByteArray('.' + host)))
            ++count;
    }
    return count;
}

void LoopbackPageServer::answer(QTcpSocket* socket)
{
    // peek rather than read, so an incomplete head stays buffered and is looked at again, whole,
    // on the next readyRead.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Consumes the head and the blank line after it; 4 is the length of "\r\n\r\n".
    socket->read(end + 4);
    // A form's body, by its length.
    for (const QByteArray& line : head.left(end).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            socket->read(line.mid(15).trimmed().toLongLong());
    }

    Request request;
    const QList<QByteArray> lines = head.left(end).split('\n');
    // The request line "GET /path HTTP/1.1" split on spaces gives the method at 0 and the path at
    // 1; value() yields an empty array when a part is missing.
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.path = first.value(1);
    for (const QByteArray& line : lines) {
        // Header names are matched without regard to case; if several Host lines came, the last
        // one is kept.
        if (line.toLower().startsWith("host:"))
            request.host = line.mid(5).trimmed();
    }
    request.method = first.value(0);
    requests.append(request);

    if (request.path.startsWith("/redirect?to=")) {
        const QByteArray target = QByteArray::fromPercentEncoding(request.path.mid(13));
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + target +
                      "\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n");
        if (socket->bytesAvailable() > 0)
            answer(socket);
        return;
    }

    const QByteArray name = request.host.left(request.host.lastIndexOf(':'));
    if (request.path.startsWith("/link?to=")) {
        // A page whose link is followed as soon as it loads, as a click would.
        const QByteArray target =
            QString::fromUtf8(QByteArray::fromPercentEncoding(request.path.mid(9))).toHtmlEscaped().toUtf8();
        const QByteArray page =
            "<!doctype html><html><body><a id=\"link\" href=\"" + target +
            "\">next</a><script>document.getElementById('link').click()</script></body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(page.size()) + "\r\nCache-Control: no-store\r\n\r\n" + page);
        return;
    }
    // The favicon gets an empty body, and the empty body is what turns the status below into 404.
    const QByteArray body = request.path == "/favicon.ico"
                                ? QByteArray()
                                : "<!doctype html><html><head><title>" + name + "</title></head><body><p>" +
                                      name + "</p></body></html>";
    const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
    // A page under /kept may be kept by the browser (its back/forward cache takes no no-store page).
    const QByteArray caching = request.path.startsWith("/kept") ? "no-cache" : "no-store";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nCache-Control: " + caching +
                  "\r\nConnection: keep-alive\r\n\r\n" + body);
    // Pipelined requests on the same connection.
    if (socket->bytesAvailable() > 0)
        answer(socket);
}
