/*
 * Drives a browser over its DevTools WebSocket. call sends a numbered command and spins a local
 * event loop until handleMessage has filed the reply under that number, and the other commands are
 * built on call. attachToFirstTab picks the first page target and opens a flattened session on it;
 * navigate, evaluate, childFrameURLs, closeOtherTabs and currentURL then use its target or session
 * id, so it must succeed first. Events that arrive meanwhile are appended to targetChanges, loads,
 * backForwardCacheMisses and navigations, timed in milliseconds since construction.
 */
#include "BrowserControl.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>

bool BrowserControl::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // Checks once before looping, so a condition that already holds returns at once without
    // running any events.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer deadline(timeoutMs);
    // A 1 ms timer rechecks the condition while the loop delivers socket signals, which is how
    // replies and events reach handleMessage during a wait.
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    look.start(1);
    loop.exec();
    // The result is the condition's value after the loop, so a wait that times out still returns
    // true if the condition held by then.
    return condition();
}

BrowserControl::BrowserControl()
{
    m_clock.start();
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &BrowserControl::handleMessage);
}

Result<void> BrowserControl::connectTo(quint16 port, const QString& browserPath)
{
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:") + QString::number(port) + browserPath));
    if (!waitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000))
        return Result<void>::failure(QStringLiteral("cannot connect to the browser: ") +
                                     m_socket.errorString());
    return Result<void>::success();
}

Result<void> BrowserControl::attachToFirstTab()
{
    const Result<QJsonObject> targets = call(QStringLiteral("Target.getTargets"));
    if (!targets)
        return Result<void>::failure(targets.error());
    // Takes the first page target in the browser's list; targets of any other type are skipped.
    for (const QJsonValue& entry : targets->value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject target = entry.toObject();
        if (target.value(QStringLiteral("type")).toString() == QStringLiteral("page")) {
            m_targetId = target.value(QStringLiteral("targetId")).toString();
            break;
        }
    }
    if (m_targetId.isEmpty())
        return Result<void>::failure(QStringLiteral("the browser has no tab"));
    // flatten makes the session's replies and events come over this same socket tagged with
    // sessionId, which call and handleMessage rely on.
    const Result<QJsonObject> attached =
        call(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), m_targetId}, {QStringLiteral("flatten"), true}});
    if (!attached)
        return Result<void>::failure(attached.error());
    m_sessionId = attached->value(QStringLiteral("sessionId")).toString();
    // Page events such as loadEventFired and frameNavigated are only sent for this session after
    // Page.enable.
    const Result<QJsonObject> enabled = call(QStringLiteral("Page.enable"), {}, m_sessionId);
    if (!enabled)
        return Result<void>::failure(enabled.error());
    return Result<void>::success();
}

Result<void> BrowserControl::navigate(const QString& url)
{
    const Result<QJsonObject> started =
        call(QStringLiteral("Page.navigate"),
             {{QStringLiteral("url"), url}, {QStringLiteral("transitionType"), QStringLiteral("typed")}},
             m_sessionId);
    if (!started)
        return Result<void>::failure(started.error());
    // A navigation that a blocker held and replaced (or refused) did start.
    const QString refusal = started->value(QStringLiteral("errorText")).toString();
    // Besides these two error texts, any non-empty errorText is a failure.
    if (!refusal.isEmpty() && refusal != QStringLiteral("net::ERR_ABORTED") &&
        refusal != QStringLiteral("net::ERR_BLOCKED_BY_CLIENT"))
        return Result<void>::failure(QStringLiteral("navigation failed: ") + refusal);
    return Result<void>::success();
}

Result<QJsonValue> BrowserControl::evaluate(const QString& expression)
{
    // returnByValue asks for the result as JSON rather than as a remote object handle, so plain
    // values, arrays and objects come back as a QJsonValue.
    const Result<QJsonObject> reply = call(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}}, m_sessionId);
    if (!reply)
        return Result<QJsonValue>::failure(reply.error());
    // A thrown script error becomes a failure carrying the whole exceptionDetails object as
    // indented JSON.
    if (reply->contains(QStringLiteral("exceptionDetails")))
        return Result<QJsonValue>::failure(
            QStringLiteral("the script failed: ") +
            QString::fromUtf8(
                QJsonDocument(reply->value(QStringLiteral("exceptionDetails")).toObject()).toJson()));
    // An expression with no JSON value, such as undefined, yields an undefined QJsonValue rather
    // than a failure.
    return reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

Result<QStringList> BrowserControl::childFrameURLs()
{
    const Result<QJsonObject> tree = call(QStringLiteral("Page.getFrameTree"), {}, m_sessionId);
    if (!tree)
        return Result<QStringList>::failure(tree.error());
    QStringList urls;
    // A generic lambda cannot name itself, so it takes itself as self to recurse; it walks depth
    // first, listing each child before that child's own children, and leaves out the main frame.
    const auto collect = [&urls](const auto& self, const QJsonObject& node) -> void {
        for (const QJsonValue& child : node.value(QStringLiteral("childFrames")).toArray()) {
            urls.append(child.toObject()
                            .value(QStringLiteral("frame"))
                            .toObject()
                            .value(QStringLiteral("url"))
                            .toString());
            self(self, child.toObject());
        }
    };
    // For a page with frames A and B, where A holds C, the list starts A, C, B.
    collect(collect, tree->value(QStringLiteral("frameTree")).toObject());
    // Frames in a process of their own are targets of their own.
    const Result<QJsonObject> targets = call(QStringLiteral("Target.getTargets"));
    if (!targets)
        return Result<QStringList>::failure(targets.error());
    // Only iframe targets whose parentId is the attached tab are added, after the frames found in
    // the tree.
    for (const QJsonValue& entry : targets->value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject target = entry.toObject();
        if (target.value(QStringLiteral("type")).toString() == QStringLiteral("iframe") &&
            target.value(QStringLiteral("parentId")).toString() == m_targetId)
            urls.append(target.value(QStringLiteral("url")).toString());
    }
    return urls;
}

Result<QStringList> BrowserControl::tabURLs()
{
    const Result<QJsonObject> targets = call(QStringLiteral("Target.getTargets"));
    if (!targets)
        return Result<QStringList>::failure(targets.error());
    QStringList urls;
    for (const QJsonValue& entry : targets->value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject target = entry.toObject();
        if (target.value(QStringLiteral("type")).toString() == QStringLiteral("page"))
            urls.append(target.value(QStringLiteral("url")).toString());
    }
    return urls;
}

Result<void> BrowserControl::closeOtherTabs()
{
    const Result<QJsonObject> targets = call(QStringLiteral("Target.getTargets"));
    if (!targets)
        return Result<void>::failure(targets.error());
    // Closes every page target but the attached one; it stops at the first failed close, and tabs
    // closed before it stay closed.
    for (const QJsonValue& entry : targets->value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject target = entry.toObject();
        const QString id = target.value(QStringLiteral("targetId")).toString();
        if (target.value(QStringLiteral("type")).toString() == QStringLiteral("page") && id != m_targetId) {
            const Result<QJsonObject> closed =
                call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), id}});
            if (!closed)
                return Result<void>::failure(closed.error());
        }
    }
    return Result<void>::success();
}

Result<void> BrowserControl::watchTargets()
{
    // Turns on the browser-level target events that handleMessage records in targetChanges.
    const Result<QJsonObject> watched =
        call(QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
    return watched ? Result<void>::success() : Result<void>::failure(watched.error());
}

Result<QString> BrowserControl::currentURL()
{
    // Asks the browser for the attached tab's info rather than relying on the last recorded
    // navigation.
    const Result<QJsonObject> info =
        call(QStringLiteral("Target.getTargetInfo"), {{QStringLiteral("targetId"), m_targetId}});
    if (!info)
        return Result<QString>::failure(info.error());
    return info->value(QStringLiteral("targetInfo")).toObject().value(QStringLiteral("url")).toString();
}

Result<QJsonObject> BrowserControl::call(const QString& method, const QJsonObject& params,
                                         const QString& sessionId, int timeoutMs)
{
    // Ids only grow, so a reply can never be taken for the answer to an earlier command.
    const qint64 id = m_nextId++;
    QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    // Without a session id the command goes to the browser itself, as the Target commands do.
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // While waiting, events and replies to other commands are still taken in by handleMessage.
    if (!waitFor([&] { return m_answers.contains(id); }, timeoutMs))
        return Result<QJsonObject>::failure(method + QStringLiteral(" was not answered"));
    // take removes the reply, so m_answers holds only replies not yet collected.
    const QJsonObject answer = m_answers.take(id);
    // On success only the result object is returned; an error reply gives its message after the
    // method name.
    if (answer.contains(QStringLiteral("error")))
        return Result<QJsonObject>::failure(
            method + QStringLiteral(": ") +
            answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString());
    return answer.value(QStringLiteral("result")).toObject();
}

void BrowserControl::handleMessage(const QString& text)
{
    // Text that is not a JSON object gives an empty object, which matches no branch and is
    // dropped.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains(QStringLiteral("id"))) {
        // Any message with an id is a reply filed for call, whatever its session.
        m_answers.insert(message.value(QStringLiteral("id")).toInteger(), message);
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    // Target events are not filtered by session, so every target's creation and change is
    // recorded.
    if (method == QStringLiteral("Target.targetCreated") ||
        method == QStringLiteral("Target.targetInfoChanged")) {
        const QJsonObject info =
            message.value(QStringLiteral("params")).toObject().value(QStringLiteral("targetInfo")).toObject();
        targetChanges.append(TargetChange{info.value(QStringLiteral("targetId")).toString(),
                                          info.value(QStringLiteral("type")).toString(),
                                          info.value(QStringLiteral("url")).toString(), m_clock.elapsed()});
        return;
    }
    // Page events are kept only when they come from the attached tab's session.
    if (method == QStringLiteral("Page.loadEventFired") &&
        message.value(QStringLiteral("sessionId")).toString() == m_sessionId) {
        loads.append(m_clock.elapsed());
        return;
    }
    if (method == QStringLiteral("Page.backForwardCacheNotUsed") &&
        message.value(QStringLiteral("sessionId")).toString() == m_sessionId) {
        QStringList reasons;
        const QJsonArray explanations = message.value(QStringLiteral("params"))
                                            .toObject()
                                            .value(QStringLiteral("notRestoredExplanations"))
                                            .toArray();
        for (const QJsonValue& explanation : explanations)
            reasons.append(explanation.toObject().value(QStringLiteral("reason")).toString());
        backForwardCacheMisses.append(reasons);
        return;
    }
    if (method == QStringLiteral("Page.frameNavigated") &&
        message.value(QStringLiteral("sessionId")).toString() == m_sessionId) {
        const QJsonObject frame =
            message.value(QStringLiteral("params")).toObject().value(QStringLiteral("frame")).toObject();
        // Only main-frame navigations are kept: a frame with a parentId is a child frame.
        if (!frame.contains(QStringLiteral("parentId")))
            navigations.append(Navigation{frame.value(QStringLiteral("url")).toString(), m_clock.elapsed(),
                                          message.value(QStringLiteral("params")).toObject().value(QStringLiteral("type")).toString(),
                                          frame.value(QStringLiteral("securityOrigin")).toString()});
    }
}
