#include "LoopbackHttp.h"

#include "Platform/linux/EventWait.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace {
struct Answer
{
    bool isComplete = false;
    QString problem;
    QByteArray body;
};

// Whole once the headers and Content-Length bytes are in, or when the server closed.
Answer parseAnswer(const QByteArray& received, bool closed)
{
    Answer answer;
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        answer.isComplete = closed;
        if (closed)
            answer.problem = QStringLiteral("the browser closed the connection without an answer");
        return answer;
    }
    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    std::optional<qsizetype> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool isNumber = false;
            const qsizetype parsed = value.toLongLong(&isNumber);
            if (isNumber && parsed >= 0)
                length = parsed;
        } else if (name == "transfer-encoding" && value.toLower() != "identity") {
            answer.isComplete = true;
            answer.problem = QStringLiteral("unexpected transfer encoding from the browser");
            return answer;
        }
    }
    const QByteArray body = received.mid(headerEnd + 4);
    if (length ? body.size() < *length : !closed)
        return answer;

    answer.isComplete = true;
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) {
        answer.problem = QStringLiteral("the browser's answer is not HTTP");
    } else if (status[1] != "200") {
        answer.problem =
            QStringLiteral("the browser answered HTTP ") + QString::fromLatin1(status[1].left(3));
    } else {
        answer.body = length ? body.left(*length) : body;
    }
    return answer;
}
} // namespace

Result<QByteArray> LoopbackHttp::get(quint16 port, const QString& path, const QDeadlineTimer& deadline)
{
    using R = Result<QByteArray>;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QByteArray received;
    bool closed = false;
    QString socketProblem;

    EventWait connecting(
        [&] { return socket.state() == QAbstractSocket::ConnectedState || !socketProblem.isEmpty(); });
    QObject::connect(&socket, &QTcpSocket::connected, &connecting, &EventWait::wake);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &connecting,
                     [&](QAbstractSocket::SocketError error) {
                         if (error != QAbstractSocket::RemoteHostClosedError)
                             socketProblem = socket.errorString();
                         connecting.wake();
                     });
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!connecting.wait(deadline))
        return R::failure(QStringLiteral("time limit reached while connecting to port ") +
                          QString::number(port));
    if (!socketProblem.isEmpty())
        return R::failure(QStringLiteral("cannot connect to port ") + QString::number(port) +
                          QStringLiteral(": ") + socketProblem);

    const QByteArray request = "GET " + path.toLatin1() +
                               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nConnection: close\r\n\r\n";
    socket.write(request);

    Answer answer;
    EventWait reading([&] {
        received += socket.readAll();
        if (received.size() > kMaxBodySize) {
            answer = Answer{true, QStringLiteral("the browser's answer is too large"), {}};
            return true;
        }
        if (!socketProblem.isEmpty()) {
            answer = Answer{true, QStringLiteral("connection to the browser failed: ") + socketProblem, {}};
            return true;
        }
        answer = parseAnswer(received, closed || socket.state() == QAbstractSocket::UnconnectedState);
        return answer.isComplete;
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &reading, &EventWait::wake);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &reading, &EventWait::wake);
    QObject::connect(&socket, &QTcpSocket::disconnected, &reading, [&] {
        closed = true;
        reading.wake();
    });
    if (!reading.wait(deadline))
        return R::failure(QStringLiteral("time limit reached waiting for the browser's answer to ") + path);
    if (!answer.problem.isEmpty())
        return R::failure(answer.problem);
    return answer.body;
}
