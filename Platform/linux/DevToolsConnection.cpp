/*
 * Wraps one QWebSocket to a loopback DevTools endpoint. open creates the socket and starts a
 * single-shot time limit; whichever comes first of connected, an error, a disconnect or the timer
 * decides between opened() and failed(). Once open, post numbers each command and keeps its
 * handler in m_answerHandlers, and handleMessage hands a reply with a matching id to that handler
 * and turns any message with a method into eventReceived. close drops the socket and every pending
 * handler without a signal; fail and handleDisconnect call it before emitting, so a slot that
 * reacts by calling open starts from a cleared state.
 */
#include "DevToolsConnection.h"

#include "Platform/linux/DevToolsLogging.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QUrl>
#include <QWebSocket>

#include <cmath>

namespace {
Result<QJsonObject> answerOf(const QJsonObject& reply)
{
    const QJsonValue error = reply.value(QStringLiteral("error"));
    // An error object fails with its message, or with the fixed text when the message is missing
    // or not a string; otherwise the result object is returned, empty when absent.
    if (error.isObject()) {
        return Result<QJsonObject>::failure(error.toObject()
                                                .value(QStringLiteral("message"))
                                                .toString(QStringLiteral("the browser refused the command")));
    }
    return reply.value(QStringLiteral("result")).toObject();
}

// Beyond 2^53 a double no longer holds every whole number.
constexpr double kLargestId = 9007199254740992.0;
} // namespace

DevToolsConnection::DevToolsConnection(QObject* parent) : QObject(parent)
{
    m_openLimit.setSingleShot(true);
    connect(&m_openLimit, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("time limit reached while connecting to the DevTools endpoint on port ") +
             QString::number(m_port));
    });
}

DevToolsConnection::~DevToolsConnection()
{
    if (m_socket)
        m_socket->disconnect(this);
}

std::optional<qint64> DevToolsConnection::answerId(const QJsonValue& id)
{
    if (!id.isDouble())
        return std::nullopt;
    const double value = id.toDouble();
    // Written as a negated range test so NaN, which fails every comparison, is rejected as well.
    // Example: 3.0 gives 3; 0, 2.5 and 1e300 give nothing.
    if (!(value >= 1 && value <= kLargestId) || std::floor(value) != value)
        return std::nullopt;
    return static_cast<qint64>(value);
}

bool DevToolsConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool DevToolsConnection::isOpening() const
{
    // After a failure or close the socket is gone, so both isOpen and isOpening are false.
    return m_socket && !isOpen() && m_openLimit.isActive();
}

void DevToolsConnection::close()
{
    m_openLimit.stop();
    m_wasOpen = false;
    // Pending answers are discarded without calling their handlers; m_nextId is never reset, so
    // ids are not reused on a later connection.
    m_answerHandlers.clear();
    if (!m_socket)
        return;
    // Disconnected before abort, so the signals that abort raises do not re-enter handleDisconnect
    // or fail.
    m_socket->disconnect(this);
    m_socket->abort();
    // Deleting a socket from inside one of its own signals is not safe.
    m_socket.release()->deleteLater();
}

void DevToolsConnection::fail(const QString& reason)
{
    close();
    Q_EMIT failed(reason);
}

void DevToolsConnection::open(const DevToolsEndpoint& endpoint, std::chrono::milliseconds timeLimit)
{
    close();
    m_port = endpoint.port;
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Sizeable target lists and results, but no unbounded buffering.
    m_socket->setMaxAllowedIncomingMessageSize(64 * 1024 * 1024);

    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &DevToolsConnection::handleMessage);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &DevToolsConnection::handleDisconnect);
    connect(m_socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        // Only errors before the socket opened fail the attempt; a drop of an open connection is
        // reported by handleDisconnect as closed(). m_socket is checked because fail may already
        // have closed it.
        if (m_socket && !m_wasOpen) {
            fail(QStringLiteral("cannot connect to the DevTools endpoint on port ") + QString::number(m_port) +
                 QStringLiteral(": ") + m_socket->errorString());
        }
    });
    connect(m_socket.get(), &QWebSocket::connected, this, [this] {
        m_openLimit.stop();
        // Set before opened() so that later errors and disconnects are treated as the drop of an
        // open connection, not as a failed attempt.
        m_wasOpen = true;
        Q_EMIT opened();
    });

    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(endpoint.port);
    url.setPath(endpoint.browserPath);
    // The timer starts before open: if open reports an error before returning, fail's close stops
    // the timer, which would otherwise still fire a second failure.
    m_openLimit.start(timeLimit);
    m_socket->open(url);
}

qint64 DevToolsConnection::post(const QString& method, const QJsonObject& params, const QString& sessionId,
                                AnswerHandler onAnswer)
{
    if (!isOpen())
        return -1;
    const qint64 id = m_nextId++;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        message.insert(QStringLiteral("params"), params);
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    // Without a handler, the answer finds no entry when it comes and is ignored.
    if (onAnswer)
        m_answerHandlers.insert(id, std::move(onAnswer));
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return id;
}

void DevToolsConnection::handleMessage(const QString& text)
{
    // Text that is not a JSON object gives an empty object, which has neither id nor method and is
    // dropped.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains(QStringLiteral("id"))) {
        const std::optional<qint64> id = answerId(message.value(QStringLiteral("id")));
        if (!id)
            return;
        const auto handler = m_answerHandlers.find(*id);
        if (handler == m_answerHandlers.end())
            return;
        // Moved out and erased before the call, so a handler that posts or closes the connection,
        // and so changes the table, does not affect the function being run.
        const AnswerHandler onAnswer = std::move(*handler);
        m_answerHandlers.erase(handler);
        onAnswer(answerOf(message));
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    if (!method.isEmpty()) {
        Q_EMIT eventReceived(method, message.value(QStringLiteral("params")).toObject(),
                             message.value(QStringLiteral("sessionId")).toString());
    }
}

void DevToolsConnection::handleDisconnect()
{
    // Nothing is reported once close has already given up the socket.
    if (!m_socket)
        return;
    // Never opened: this was a failed attempt and goes to failed(), not closed().
    if (!m_wasOpen) {
        fail(QStringLiteral("cannot connect to the DevTools endpoint on port ") + QString::number(m_port) +
             QStringLiteral(": ") +
             (m_socket->errorString().isEmpty() ? QStringLiteral("connection closed") : m_socket->errorString()));
        return;
    }
    // The close reason wins, then the socket's error text, then a fixed text; it is read before
    // close gives the socket up.
    QString reason = m_socket->closeReason().isEmpty() ? m_socket->errorString() : m_socket->closeReason();
    if (reason.isEmpty())
        reason = QStringLiteral("connection closed");
    close();
    Q_EMIT closed(reason);
}
