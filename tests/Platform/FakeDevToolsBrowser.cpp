/*
 * Serves a fake DevTools endpoint on loopback from one TCP port. Plain HTTP requests get the
 * target list or version straight from the shared targets list. A WebSocket upgrade is handed to
 * the QWebSocketServer, after which each text message goes through handleCommand. handleCommand
 * records the command in commands, builds a reply, and may push events or schedule later ones such
 * as a navigation commit. The public switches (delays, truncation, stray ids, commit order,
 * refusing sockets) are read at the moment each request or command arrives. Tests can therefore
 * change them between steps.
 */
#include "FakeDevToolsBrowser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

// The WebSocket server is never told to listen; its only connections are the upgraded TCP sockets
// that handleRequest hands it.
FakeDevToolsBrowser::FakeDevToolsBrowser()
    : m_webSockets(QStringLiteral("fake browser"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeDevToolsBrowser::handleConnection);
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_webSockets.nextPendingConnection()) {
            // The count goes up before a connection is refused, so a test sees every attempt,
            // including those closed at once.
            ++webSocketConnections;
            if (closesConnectionsAtOnce) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            m_sockets.append(socket);
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString& text) { handleCommand(socket, text); });
            // A closed socket leaves m_sockets, so that sendEvent no longer writes to it.
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                m_sockets.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeDevToolsBrowser::~FakeDevToolsBrowser()
{
    stop();
}

bool FakeDevToolsBrowser::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void FakeDevToolsBrowser::stop()
{
    m_server.close();
    dropConnections();
}

void FakeDevToolsBrowser::dropConnections()
{
    // The list is emptied before aborting. Breaking each socket's links to this first keeps the
    // disconnected handler from running and from scheduling a second deleteLater.
    const QList<QWebSocket*> sockets = m_sockets;
    m_sockets.clear();
    for (QWebSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeDevToolsBrowser::sendEvent(const QString& method, const QJsonObject& params,
                                    const QString& sessionId)
{
    // The session id goes at the top level of the message, next to method and params, which is
    // where handleCommand also reads it.
    QJsonObject event{{QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        event.insert(QStringLiteral("sessionId"), sessionId);
    const QString text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
    for (QWebSocket* socket : std::as_const(m_sockets))
        socket->sendTextMessage(text);
}

void FakeDevToolsBrowser::reportTabState(const QString& targetId)
{
    const Target* tab = target(targetId);
    // An unresponsive page stays silent, just as it does for Runtime.evaluate.
    if (!tab || tab->isUnresponsive)
        return;
    // The payload is the pair as compact JSON text, such as ["hidden",false], sent on the session
    // named after the tab.
    const QJsonArray state{tab->visibilityState, tab->hasFocus};
    sendEvent(QStringLiteral("Runtime.bindingCalled"),
              {{QStringLiteral("name"), QStringLiteral("reportTabState")},
               {QStringLiteral("payload"), QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))}},
              QStringLiteral("session-") + targetId);
}

QJsonObject FakeDevToolsBrowser::targetInfo(const Target& target)
{
    // The title simply repeats the address.
    return {{QStringLiteral("targetId"), target.id},
            {QStringLiteral("type"), target.type},
            {QStringLiteral("url"), target.url},
            {QStringLiteral("title"), target.url}};
}

void FakeDevToolsBrowser::handleConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // readyRead can fire several times before the header is complete; handleRequest waits
        // until it is.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeDevToolsBrowser::handleRequest(QTcpSocket* socket)
{
    // Decide on the whole header, without consuming it: an upgrade goes to the WebSocket server.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    if (!head.contains("\r\n\r\n"))
        return;
    if (head.toLower().contains("upgrade: websocket")) {
        // From here this object no longer reacts to the socket's data, whichever way the request
        // goes.
        socket->disconnect(this);
        // Only the exact browser path is upgraded; any other upgrade request gets a 404 and is
        // closed.
        if (!head.startsWith(QByteArray("GET " + kBrowserPath.toLatin1() + ' '))) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        m_webSockets.handleConnection(socket);
        // The handshake is already buffered, so no further readyRead would announce it.
        Q_EMIT socket->readyRead();
        return;
    }
    socket->disconnect(this);
    // Only the header decides the answer; the request's bytes are discarded.
    socket->readAll();
    ++httpRequests;

    QByteArray body;
    // The trailing space makes the path match exactly, so "/json/list?x" falls through to a 404.
    if (head.startsWith("GET /json/list ")) {
        QJsonArray list;
        for (const Target& t : targets) {
            list.append(QJsonObject{{QStringLiteral("id"), t.id},
                                    {QStringLiteral("type"), t.type},
                                    {QStringLiteral("url"), t.url},
                                    {QStringLiteral("title"), t.url}});
        }
        body = QJsonDocument(list).toJson();
    } else if (head.startsWith("GET /json/version ")) {
        // The address points back at this same port, so the client's upgrade comes through
        // handleRequest again.
        body = QJsonDocument(QJsonObject{{QStringLiteral("webSocketDebuggerUrl"),
                                          QString(QStringLiteral("ws://127.0.0.1:") +
                                                  QString::number(port()) + kBrowserPath)}})
                   .toJson();
    }
    // Any path without a body, including an unknown one, is answered 404 with an empty body.
    const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
    QByteArray answer = "HTTP/1.1 " + status +
                        "\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body;
    if (truncatesHttpAnswers)
        answer.chop(body.size() / 2 + 1);
    // The socket is the timer's context, so nothing is written if the socket is gone before the
    // delay ends.
    QTimer::singleShot(answerDelayMs, socket, [socket, answer] {
        socket->write(answer);
        socket->disconnectFromHost();
    });
}

// The pointer points into targets, so it is only good until that list changes.
FakeDevToolsBrowser::Target* FakeDevToolsBrowser::target(const QString& id)
{
    for (Target& t : targets) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

void FakeDevToolsBrowser::handleCommand(QWebSocket* socket, const QString& text)
{
    const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString method = command.value(QStringLiteral("method")).toString();
    const QJsonObject params = command.value(QStringLiteral("params")).toObject();
    const QString sessionId = command.value(QStringLiteral("sessionId")).toString();
    // Sessions are named after their tab.
    const QString sessionTarget =
        sessionId.startsWith(QStringLiteral("session-")) ? sessionId.mid(8) : QString();
    // Commands without a session fall back to their targetId parameter, and otherwise leave a
    // trailing space, as in "Fetch.enable ".
    commands.append(
        method + u' ' +
        (sessionTarget.isEmpty() ? params.value(QStringLiteral("targetId")).toString() : sessionTarget));

    QJsonObject reply{{QStringLiteral("id"), command.value(QStringLiteral("id"))}};
    if (!sessionId.isEmpty())
        reply.insert(QStringLiteral("sessionId"), sessionId);
    Target* tab = target(sessionTarget);
    const auto send = [socket](const QJsonObject& message) {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    };
    static const QStringList kAcknowledged = {
        QStringLiteral("Browser.getVersion"),          QStringLiteral("Fetch.enable"),
        QStringLiteral("Fetch.disable"),               QStringLiteral("Fetch.continueRequest"),
        QStringLiteral("Fetch.failRequest"),           QStringLiteral("Runtime.runIfWaitingForDebugger"),
        QStringLiteral("Runtime.addBinding"),          QStringLiteral("Network.clearBrowserCache"),
        QStringLiteral("ServiceWorker.enable"),        QStringLiteral("ServiceWorker.unregister"),
    };
    // The events are written at once, while the reply waits for the timer below, so they always
    // arrive before the reply.
    if (method == QStringLiteral("Target.setDiscoverTargets")) {
        for (const Target& t : std::as_const(targets))
            send({{QStringLiteral("method"), QStringLiteral("Target.targetCreated")},
                  {QStringLiteral("params"), QJsonObject{{QStringLiteral("targetInfo"), targetInfo(t)}}}});
        reply.insert(QStringLiteral("result"), QJsonObject());
    } else if (method == QStringLiteral("Target.setAutoAttach")) {
        for (const Target& t : std::as_const(targets)) {
            // Only pages are attached. Each page's session is named after it, which is the name
            // the branch below turns back into a tab.
            if (t.type != QStringLiteral("page"))
                continue;
            send({{QStringLiteral("method"), QStringLiteral("Target.attachedToTarget")},
                  {QStringLiteral("params"),
                   QJsonObject{{QStringLiteral("sessionId"), QString(QStringLiteral("session-") + t.id)},
                               {QStringLiteral("targetInfo"), targetInfo(t)},
                               {QStringLiteral("waitingForDebugger"), false}}}});
        }
        reply.insert(QStringLiteral("result"), QJsonObject());
    } else if (kAcknowledged.contains(method)) {
        reply.insert(QStringLiteral("result"), QJsonObject());
    } else if (method == QStringLiteral("Page.addScriptToEvaluateOnNewDocument") && tab) {
        reply.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("identifier"), QStringLiteral("1")}});
        // The reporter runs at once in the page there is.
        const QString id = tab->id;
        // Five milliseconds past the answer delay, so the report follows the reply; with a 100 ms
        // delay the reply goes at 100 and the report at 105.
        QTimer::singleShot(answerDelayMs + 5, this, [this, id] { reportTabState(id); });
    } else if (method == QStringLiteral("Target.attachToTarget")) {
        const QString id = params.value(QStringLiteral("targetId")).toString();
        // Attaching only checks that the target exists; it does not require a page.
        if (target(id)) {
            reply.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("sessionId"),
                                                                QString(QStringLiteral("session-") + id)}});
        } else {
            reply.insert(
                QStringLiteral("error"),
                QJsonObject{{QStringLiteral("code"), -32602},
                            {QStringLiteral("message"), QStringLiteral("No target with given id found")}});
        }
    } else if (method == QStringLiteral("Runtime.evaluate") && tab) {
        if (tab->isUnresponsive)
            return;
        const QJsonArray value{tab->visibilityState, tab->hasFocus};
        reply.insert(QStringLiteral("result"),
                     QJsonObject{{QStringLiteral("result"),
                                  QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                                              {QStringLiteral("value"), value}}}});
    } else if (method == QStringLiteral("Page.enable") && tab) {
        reply.insert(QStringLiteral("result"), QJsonObject());
    } else if (method == QStringLiteral("Page.navigate") && tab) {
        const QString url = params.value(QStringLiteral("url")).toString();
        // Loader ids count up across all tabs: the first navigation gets "loader-1", the next
        // "loader-2", whatever the tab.
        const QString loader = QStringLiteral("loader-") + QString::number(++m_loaders);
        // Recorded whether or not the navigation later commits.
        navigations.insert(tab->id, url);
        reply.insert(QStringLiteral("result"),
                     QJsonObject{{QStringLiteral("frameId"), tab->id}, {QStringLiteral("loaderId"), loader}});
        if (commitsNavigations) {
            // Usually the answer goes first and the new document commits a moment later.
            const QJsonObject committed{
                {QStringLiteral("method"), QStringLiteral("Page.frameNavigated")},
                {QStringLiteral("sessionId"), sessionId},
                {QStringLiteral("params"),
                 QJsonObject{{QStringLiteral("frame"), QJsonObject{{QStringLiteral("id"), tab->id},
                                                                   {QStringLiteral("loaderId"), loader},
                                                                   {QStringLiteral("url"), url}}}}}};
            const QString event = QString::fromUtf8(QJsonDocument(committed).toJson(QJsonDocument::Compact));
            const QString id = tab->id;
            // Timed on the fake, which may go before the socket does.
            const int commitDelayMs = commitsBeforeAnswering ? std::max(0, answerDelayMs - 20) : answerDelayMs + 20;
            // The timer belongs to this object, not to the socket, so the socket may be gone when
            // it fires; the QPointer catches that.
            QTimer::singleShot(commitDelayMs, this, [this, socket = QPointer<QWebSocket>(socket), event, id, url] {
                // The tab is looked up again because the earlier pointer into targets may be stale
                // by now.
                Target* committedTab = target(id);
                // The address changes before either event is sent, so the broadcast target info
                // already shows the new page.
                if (committedTab)
                    committedTab->url = url;
                if (socket)
                    socket->sendTextMessage(event);
                // Goes to every connection, unlike frameNavigated, which goes only to the socket
                // that navigated.
                if (committedTab) {
                    sendEvent(QStringLiteral("Target.targetInfoChanged"),
                              {{QStringLiteral("targetInfo"), targetInfo(*committedTab)}});
                }
            });
        }
    } else {
        reply.insert(QStringLiteral("error"),
                     QJsonObject{{QStringLiteral("code"), -32601},
                                 {QStringLiteral("message"), QStringLiteral("not handled")}});
    }
    QStringList answers;
    if (strayAnswerIds) {
        // Each stray id gets a copy of the reply with a marker result and no error. If a command
        // with id 7 gets {8}, an answer for 8 goes first, then the real one for 7.
        for (const QJsonValue& stray : strayAnswerIds(command.value(QStringLiteral("id")).toInteger())) {
            QJsonObject wrong = reply;
            wrong.insert(QStringLiteral("id"), stray);
            wrong.insert(QStringLiteral("result"), QJsonObject{{QStringLiteral("stray"), true}});
            wrong.remove(QStringLiteral("error"));
            answers.append(QString::fromUtf8(QJsonDocument(wrong).toJson(QJsonDocument::Compact)));
        }
    }
    answers.append(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    // All answers go in one timer, in order, so the stray ones always come first.
    QTimer::singleShot(answerDelayMs, socket, [socket, answers] {
        for (const QString& answer : answers)
            socket->sendTextMessage(answer);
    });
}
