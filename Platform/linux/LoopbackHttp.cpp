#include "LoopbackHttp.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace {
// One request in flight, owned by the caller's context object and gone once it has answered.
class Request : public QObject
{
public:
    Request(quint16 port, const QString& path, std::chrono::milliseconds timeLimit, QObject* context,
            LoopbackHttp::Callback done)
        : QObject(context), m_port(port), m_path(path), m_done(std::move(done))
    {
        // Without this, an application-wide proxy setting could route the loopback connection
        // elsewhere.
        m_socket.setProxy(QNetworkProxy::NoProxy);
        m_timer.setSingleShot(true);
        // The message names the stage that timed out, using m_wasConnected, which is set once the
        // connection came up.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            finish(Result<QByteArray>::failure(
                m_wasConnected
                    ? QStringLiteral("time limit reached waiting for the browser's answer to ") + m_path
                    : QStringLiteral("time limit reached while connecting to port ") + QString::number(m_port)));
        });
        connect(&m_socket, &QTcpSocket::connected, this, [this] {
            m_wasConnected = true;
            // Connection: close makes the server close after its answer, which lets parseAnswer
            // end an answer that has no Content-Length.
            m_socket.write("GET " + m_path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                           QByteArray::number(m_port) + "\r\nConnection: close\r\n\r\n");
        });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { read(false); });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] { read(true); });
        // A remote close is the normal end of a Connection: close answer, so what came is parsed
        // rather than reported as an error.
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError) {
                read(true);
            } else if (!m_wasConnected) {
                finish(Result<QByteArray>::failure(QStringLiteral("cannot connect to port ") +
                                                   QString::number(m_port) + QStringLiteral(": ") +
                                                   m_socket.errorString()));
            } else {
                finish(Result<QByteArray>::failure(QStringLiteral("connection to the browser failed: ") +
                                                   m_socket.errorString()));
            }
        });
        // The timer starts before connecting, so the limit covers connecting and answering
        // together.
        m_timer.start(timeLimit);
        m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }

    // Gone with its context before it answered: the socket's last signals, sent as it closes,
    // must not reach a half-destroyed request nor call back into the context.
    ~Request() override
    {
        // With the callback cleared, any finish reached during teardown returns at once.
        m_done = {};
        m_socket.disconnect(this);
    }

private:
    void read(bool closed)
    {
        // Bytes accumulate across calls, and the size check counts the headers too, so the limit
        // applies to the whole reply.
        m_received += m_socket.readAll();
        if (m_received.size() > LoopbackHttp::kMaxBodySize) {
            finish(Result<QByteArray>::failure(QStringLiteral("the browser's answer is too large")));
            return;
        }
        const LoopbackHttp::Answer answer =
            LoopbackHttp::parseAnswer(m_received, closed || m_socket.state() == QAbstractSocket::UnconnectedState);
        if (!answer.isComplete)
            return;
        finish(answer.problem.isEmpty() ? Result<QByteArray>(answer.body)
                                        : Result<QByteArray>::failure(answer.problem));
    }

    void finish(const Result<QByteArray>& result)
    {
        // An empty callback means the request already finished or is being destroyed, so late
        // signals are ignored.
        if (!m_done)
            return;
        // The callback is taken out first, so any re-entry while the socket is aborted finds it
        // empty.
        const LoopbackHttp::Callback done = std::exchange(m_done, {});
        m_timer.stop();
        // Disconnecting before abort keeps the signals abort may emit from reaching this request.
        m_socket.disconnect(this);
        m_socket.abort();
        // Not from inside one of the socket's own signals.
        deleteLater();
        // The callback runs last; deleteLater only schedules the deletion, so the object is still
        // whole here.
        done(result);
    }

    quint16 m_port;
    QString m_path;
    LoopbackHttp::Callback m_done;
    QTcpSocket m_socket;
    QTimer m_timer;
    QByteArray m_received;
    bool m_wasConnected = false;
};
} // namespace

LoopbackHttp::Answer LoopbackHttp::parseAnswer(const QByteArray& received, bool closed)
{
    Answer answer;
    // Nothing can be judged until the blank line after the headers arrives; a close before it is a
    // failure.
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        answer.isComplete = closed;
        if (closed)
            answer.problem = QStringLiteral("the browser closed the connection without an answer");
        return answer;
    }
    // Lines are split on \n and trimmed, so \r\n endings parse. The first line is the status line,
    // and header lines without a colon are skipped.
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
        // A negative or non-numeric Content-Length is ignored, leaving the body to end at close.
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
    // For example, Content-Length 10 with 6 body bytes received waits for more, or fails if the
    // server has already closed.
    if (length && body.size() < *length) {
        // Nothing more can come once the browser has closed.
        if (closed) {
            answer.isComplete = true;
            answer.problem = QStringLiteral("the browser closed the connection in the middle of its answer");
        }
        return answer;
    }
    // Without a length, the body ends only when the server closes.
    if (!length && !closed)
        return answer;

    answer.isComplete = true;
    // Only status 200 yields a body; e.g. "HTTP/1.1 404 Not Found" gives the problem "the browser
    // answered HTTP 404".
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) {
        answer.problem = QStringLiteral("the browser's answer is not HTTP");
    } else if (status[1] != "200") {
        answer.problem = QStringLiteral("the browser answered HTTP ") + QString::fromLatin1(status[1].left(3));
    } else {
        // Bytes beyond Content-Length are dropped.
        answer.body = length ? body.left(*length) : body;
    }
    return answer;
}

void LoopbackHttp::get(quint16 port, const QString& path, std::chrono::milliseconds timeLimit, QObject* context,
                       Callback done)
{
    // The pointer is not kept: the request is owned by its context parent and schedules its own
    // deletion in finish.
    new Request(port, path, timeLimit, context, std::move(done));
}
