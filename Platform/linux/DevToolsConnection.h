#pragma once

#include "Platform/linux/DevToolsEndpoint.h"
#include "Shared/Result.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

// One WebSocket to a browser's DevTools endpoint on loopback. Commands are sent and answered
// by id; several can be in flight at once and waited for together. Everything else the
// browser sends is an event, handed out as it arrives. Waits are synchronous for the caller
// and bounded by a deadline (see EventWait).
class DevToolsConnection : public QObject
{
    Q_OBJECT

public:
    explicit DevToolsConnection(QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Connects to ws://127.0.0.1:<port><browserPath>, closing any earlier connection.
    Result<void> open(const DevToolsEndpoint& endpoint, const QDeadlineTimer& deadline);
    bool isOpen() const;
    void close();

    using AnswerHandler = std::function<void(const Result<QJsonObject>& answer)>;

    // Sends a command (to a page when sessionId is set) and returns its id, or -1 when closed.
    qint64 send(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {});
    // Whether every listed command has its answer by the deadline. False as soon as the
    // connection closes.
    bool waitForAnswers(const QList<qint64>& ids, const QDeadlineTimer& deadline);
    bool hasAnswer(qint64 id) const;
    // The command's "result", or the browser's error message for it. Forgets the command.
    Result<QJsonObject> takeAnswer(qint64 id);
    // Sends a command that nobody waits for: its answer goes to onAnswer when it comes (dropped
    // when onAnswer is empty or the connection closes first). Returns its id, or -1 when closed.
    qint64 post(const QString& method, const QJsonObject& params, const QString& sessionId,
                AnswerHandler onAnswer = {});
    // Stops waiting for a command: its answer is dropped when it comes.
    void forget(qint64 id);
    // send, waitForAnswers and takeAnswer in one, naming the command when it is not answered.
    Result<QJsonObject> call(const QString& method, const QJsonObject& params, const QString& sessionId,
                             const QDeadlineTimer& deadline);

    // Why the connection last closed, for the error texts.
    const QString& closeReason() const { return m_closeReason; }

Q_SIGNALS:
    // A protocol event; sessionId is empty for the browser's own.
    void eventReceived(const QString& method, const QJsonObject& params, const QString& sessionId);
    void closed();
    // Something arrived or the connection changed: waits re-check their condition.
    void progressed();

private:
    void handleMessage(const QString& text);
    void handleDisconnect();

    std::unique_ptr<QWebSocket> m_socket;
    qint64 m_nextId = 1;
    // Commands still wanted: none until the answer arrives, then the whole reply.
    QHash<qint64, std::optional<QJsonObject>> m_answers;
    // Posted commands still unanswered.
    QHash<qint64, AnswerHandler> m_answerHandlers;
    QString m_closeReason;
    bool m_wasOpen = false;
};
