#pragma once

#include "Platform/linux/DevToolsEndpoint.h"
#include "Shared/Result.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

// One WebSocket to a browser's DevTools endpoint on loopback. Nothing here waits: a command is
// posted and its answer, if anyone wants it, comes back through the event loop; everything else
// the browser sends is an event, handed out as it arrives.
class DevToolsConnection : public QObject
{
    Q_OBJECT

public:
    explicit DevToolsConnection(QObject* parent = nullptr);
    ~DevToolsConnection() override;

    // Starts connecting to ws://127.0.0.1:<port><browserPath>, closing any earlier connection.
    // Ends in opened() or failed() (also when the time limit passes first).
    void open(const DevToolsEndpoint& endpoint, std::chrono::milliseconds timeLimit);
    bool isOpen() const;
    bool isOpening() const;
    // Closes without a signal.
    void close();

    using AnswerHandler = std::function<void(const Result<QJsonObject>& answer)>;

    // Sends a command (to a page when sessionId is set); its "result", or the browser's error
    // for it, goes to onAnswer when it comes (dropped when onAnswer is empty or the connection
    // closes first). Returns its id, or -1 when closed.
    qint64 post(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
                AnswerHandler onAnswer = {});

    // The id of an answer: ours count up from 1, so anything that is not a whole number in that
    // range (a fraction, 1e300, a string) answers nothing we sent.
    static std::optional<qint64> answerId(const QJsonValue& id);

Q_SIGNALS:
    void opened();
    void failed(const QString& reason);
    // A protocol event; sessionId is empty for the browser's own.
    void eventReceived(const QString& method, const QJsonObject& params, const QString& sessionId);
    // An open connection ended; reason says why.
    void closed(const QString& reason);

private:
    void handleMessage(const QString& text);
    void handleDisconnect();
    void fail(const QString& reason);

    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_openLimit;
    quint16 m_port = 0;
    qint64 m_nextId = 1;
    // Commands still unanswered.
    QHash<qint64, AnswerHandler> m_answerHandlers;
    bool m_wasOpen = false;
};
