#include "DevToolsConnection.h"

#include "Platform/linux/DevToolsLogging.h"
#include "Platform/linux/EventWait.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QUrl>
#include <QWebSocket>

namespace {
Result<QJsonObject> answerOf(const QJsonObject& reply)
{
    const QJsonValue error = reply.value(QStringLiteral("error"));
    if (error.isObject()) {
        return Result<QJsonObject>::failure(error.toObject()
                                                .value(QStringLiteral("message"))
                                                .toString(QStringLiteral("the browser refused the command")));
    }
    return reply.value(QStringLiteral("result")).toObject();
}
} // namespace

DevToolsConnection::DevToolsConnection(QObject* parent) : QObject(parent) {}

DevToolsConnection::~DevToolsConnection()
{
    if (m_socket)
        m_socket->disconnect(this);
}

bool DevToolsConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void DevToolsConnection::close()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    // Deleting a socket from inside one of its own signals is not safe.
    m_socket.release()->deleteLater();
    m_answers.clear();
    m_answerHandlers.clear();
}

Result<void> DevToolsConnection::open(const DevToolsEndpoint& endpoint, const QDeadlineTimer& deadline)
{
    close();
    m_closeReason.clear();
    m_wasOpen = false;
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Sizeable target lists and results, but no unbounded buffering.
    m_socket->setMaxAllowedIncomingMessageSize(64 * 1024 * 1024);

    QString problem;
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &DevToolsConnection::handleMessage);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &DevToolsConnection::handleDisconnect);
    connect(m_socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, &problem](QAbstractSocket::SocketError) {
                if (problem.isEmpty() && m_socket)
                    problem = m_socket->errorString();
                Q_EMIT progressed();
            });
    connect(m_socket.get(), &QWebSocket::connected, this, [this] {
        m_wasOpen = true;
        Q_EMIT progressed();
    });

    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(endpoint.port);
    url.setPath(endpoint.browserPath);
    m_socket->open(url);

    EventWait connecting([&] {
        return !m_socket || m_socket->state() == QAbstractSocket::ConnectedState || !problem.isEmpty() ||
               m_socket->state() == QAbstractSocket::UnconnectedState;
    });
    connect(this, &DevToolsConnection::progressed, &connecting, &EventWait::wake);
    const bool settled = connecting.wait(deadline);
    // The error handler must not outlive `problem`.
    if (m_socket)
        disconnect(m_socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                   nullptr);

    if (isOpen())
        return Result<void>::success();
    const QString where = QStringLiteral("port ") + QString::number(endpoint.port);
    if (!settled && problem.isEmpty()) {
        close();
        return Result<void>::failure(
            QStringLiteral("time limit reached while connecting to the DevTools endpoint on ") + where);
    }
    close();
    return Result<void>::failure(QStringLiteral("cannot connect to the DevTools endpoint on ") + where +
                                 QStringLiteral(": ") + (problem.isEmpty() ? m_closeReason : problem));
}

qint64 DevToolsConnection::send(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    const qint64 id = post(method, params, sessionId);
    if (id >= 0) {
        m_answerHandlers.remove(id);
        m_answers.insert(id, std::nullopt);
    }
    return id;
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
    m_answerHandlers.insert(id, std::move(onAnswer));
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return id;
}

bool DevToolsConnection::hasAnswer(qint64 id) const
{
    const auto it = m_answers.constFind(id);
    return it != m_answers.cend() && it->has_value();
}

bool DevToolsConnection::waitForAnswers(const QList<qint64>& ids, const QDeadlineTimer& deadline)
{
    const auto allAnswered = [&] {
        for (qint64 id : ids) {
            if (!hasAnswer(id))
                return false;
        }
        return true;
    };
    EventWait answers([&] { return allAnswered() || !isOpen(); });
    connect(this, &DevToolsConnection::progressed, &answers, &EventWait::wake);
    answers.wait(deadline);
    return allAnswered();
}

Result<QJsonObject> DevToolsConnection::takeAnswer(qint64 id)
{
    const std::optional<QJsonObject> reply = m_answers.take(id);
    if (!reply)
        return Result<QJsonObject>::failure(QStringLiteral("no answer"));
    return answerOf(*reply);
}

void DevToolsConnection::forget(qint64 id)
{
    m_answers.remove(id);
}

Result<QJsonObject> DevToolsConnection::call(const QString& method, const QJsonObject& params,
                                             const QString& sessionId, const QDeadlineTimer& deadline)
{
    const qint64 id = send(method, params, sessionId);
    if (id < 0)
        return Result<QJsonObject>::failure(QStringLiteral("not connected to the browser"));
    if (!waitForAnswers({id}, deadline)) {
        forget(id);
        if (!isOpen()) {
            return Result<QJsonObject>::failure(QStringLiteral("the browser closed the connection during ") +
                                                method);
        }
        return Result<QJsonObject>::failure(QStringLiteral("time limit reached waiting for ") + method);
    }
    const Result<QJsonObject> answer = takeAnswer(id);
    if (!answer)
        return Result<QJsonObject>::failure(method + QStringLiteral(" failed: ") + answer.error());
    return answer;
}

void DevToolsConnection::handleMessage(const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue id = message.value(QStringLiteral("id"));
    if (id.isDouble()) {
        const qint64 answered = static_cast<qint64>(id.toDouble());
        const auto handler = m_answerHandlers.find(answered);
        if (handler != m_answerHandlers.end()) {
            const AnswerHandler onAnswer = std::move(*handler);
            m_answerHandlers.erase(handler);
            if (onAnswer)
                onAnswer(answerOf(message));
            return;
        }
        const auto it = m_answers.find(answered);
        if (it != m_answers.end())
            *it = message;
        Q_EMIT progressed();
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    if (!method.isEmpty()) {
        Q_EMIT eventReceived(method, message.value(QStringLiteral("params")).toObject(),
                             message.value(QStringLiteral("sessionId")).toString());
        Q_EMIT progressed();
    }
}

void DevToolsConnection::handleDisconnect()
{
    if (m_socket) {
        m_closeReason = m_socket->closeReason().isEmpty() ? m_socket->errorString() : m_socket->closeReason();
        if (m_closeReason.isEmpty())
            m_closeReason = QStringLiteral("connection closed");
    }
    m_answers.clear();
    m_answerHandlers.clear();
    Q_EMIT progressed();
    if (!m_wasOpen)
        return;
    m_wasOpen = false;
    qCInfo(lcDevTools).noquote() << QStringLiteral("DevTools connection closed: ") + m_closeReason;
    Q_EMIT closed();
}
