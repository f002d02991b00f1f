#include "DevToolsBrowser.h"

#include "Platform/linux/DevToolsActivePort.h"
#include "Platform/linux/DevToolsLogging.h"
#include "Platform/linux/EventWait.h"
#include "Platform/linux/LoopbackHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {
// One array answer per tab. The page cannot be asked anything else through this expression.
const QString kDescribeTab = QStringLiteral("[document.visibilityState, document.hasFocus()]");

QDeadlineTimer earlier(const QDeadlineTimer& a, const QDeadlineTimer& b)
{
    return a.deadline() <= b.deadline() ? a : b;
}
} // namespace

DevToolsBrowser::DevToolsBrowser(qint64 processIdentifier, QObject* parent)
    : QObject(parent), m_processIdentifier(processIdentifier), m_guard(m_connection)
{
    connect(&m_connection, &DevToolsConnection::eventReceived, this, &DevToolsBrowser::handleEvent);
    connect(&m_connection, &DevToolsConnection::closed, this, &DevToolsBrowser::handleClosed);
}

void DevToolsBrowser::handleClosed()
{
    forgetTargets();
    m_guard.forget();
    // While nobody holds its navigations the browser lets them all through, so the connection is
    // made again at once rather than at the next look.
    QTimer::singleShot(0, this, [this] { reconnect(kReconnectAttempts); });
}

void DevToolsBrowser::reconnect(int attemptsLeft)
{
    if (isConnected() || attemptsLeft <= 0 || m_endpoint.browserPath.isEmpty())
        return;
    // Not from inside another exchange's wait: a moment later.
    if (EventWait::isWaiting()) {
        QTimer::singleShot(kReconnectRetry, this, [this, attemptsLeft] { reconnect(attemptsLeft); });
        return;
    }
    const Result<void> connected = connectTo(m_endpoint, QDeadlineTimer(kReconnectLimit));
    if (!connected) {
        qCInfo(lcDevTools).noquote() << QStringLiteral("reconnecting to the browser failed: ") +
                                            connected.error();
        QTimer::singleShot(kReconnectRetry, this, [this, attemptsLeft] { reconnect(attemptsLeft - 1); });
    }
}

Result<void> DevToolsBrowser::connectTo(const DevToolsEndpoint& endpoint, const QDeadlineTimer& deadline)
{
    forgetTargets();
    DevToolsEndpoint resolved = endpoint;
    if (resolved.browserPath.isEmpty()) {
        const Result<QByteArray> version =
            LoopbackHttp::get(endpoint.port, QStringLiteral("/json/version"), deadline);
        if (!version)
            return Result<void>::failure(version.error());
        const QUrl socketUrl(QJsonDocument::fromJson(version.value())
                                 .object()
                                 .value(QStringLiteral("webSocketDebuggerUrl"))
                                 .toString());
        if (!DevToolsActivePort::isBrowserPath(socketUrl.path()))
            return Result<void>::failure(QStringLiteral("the browser named no WebSocket path on port ") +
                                         QString::number(endpoint.port));
        resolved.browserPath = socketUrl.path();
    }
    const Result<void> opened = m_connection.open(resolved, deadline);
    if (!opened)
        return opened;
    m_endpoint = resolved;
    m_guard.begin();
    qCInfo(lcDevTools).noquote() << QStringLiteral("connected to the browser with process ") +
                                        QString::number(m_processIdentifier) + QStringLiteral(" on port ") +
                                        QString::number(resolved.port);
    return Result<void>::success();
}

Result<QList<DevToolsBrowser::Tab>> DevToolsBrowser::pageTabs(const QDeadlineTimer& deadline)
{
    if (!isConnected())
        return Result<QList<Tab>>::failure(QStringLiteral("not connected to the browser"));
    Result<QList<Tab>> listed = listPages(deadline);
    if (!listed)
        return listed;
    QList<Tab> tabs = std::move(listed).value();

    const Result<void> attached = attach(tabs, deadline);
    if (!attached)
        return Result<QList<Tab>>::failure(attached.error());
    describe(tabs, deadline);
    // A navigation held and replaced meanwhile (even while this look waited) is already the
    // block page, not a page to send there a second time, which would also cut short whatever
    // the user opens next.
    for (Tab& tab : tabs)
        tab.url = m_guard.blockPageReplacing(tab.targetId, tab.url).value_or(tab.url);
    return tabs;
}

Result<QList<DevToolsBrowser::Tab>> DevToolsBrowser::listPages(const QDeadlineTimer& deadline)
{
    using R = Result<QList<Tab>>;
    // The HTTP list, unlike the protocol's own, puts the most recently activated tab first.
    const Result<QByteArray> body =
        LoopbackHttp::get(m_endpoint.port, QStringLiteral("/json/list"), deadline);
    if (!body)
        return R::failure(body.error());
    const QJsonDocument document = QJsonDocument::fromJson(body.value());
    if (!document.isArray())
        return R::failure(QStringLiteral("the browser's target list is not a JSON array"));

    QList<Tab> tabs;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject target = entry.toObject();
        // The browser's own interface (omnibox popups and the like) is listed too.
        if (target.value(QStringLiteral("type")).toString() != QStringLiteral("page"))
            continue;
        const QString id = target.value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            tabs.append(Tab{id, target.value(QStringLiteral("url")).toString()});
    }

    // Tabs that closed take their sessions and late answers with them.
    QHash<QString, bool> present;
    for (const Tab& tab : tabs)
        present.insert(tab.targetId, true);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (present.contains(it.key())) {
            ++it;
        } else {
            m_committedLoaders.remove(it.value());
            it = m_sessions.erase(it);
        }
    }
    for (auto it = m_unansweredQueries.begin(); it != m_unansweredQueries.end();) {
        if (present.contains(it.key())) {
            ++it;
        } else {
            m_connection.forget(it.value());
            it = m_unansweredQueries.erase(it);
        }
    }
    return tabs;
}

Result<void> DevToolsBrowser::attach(const QList<Tab>& tabs, const QDeadlineTimer& deadline)
{
    QHash<QString, qint64> requests;
    for (const Tab& tab : tabs) {
        if (m_sessions.contains(tab.targetId))
            continue;
        const qint64 id = m_connection.send(
            QStringLiteral("Target.attachToTarget"),
            {{QStringLiteral("targetId"), tab.targetId}, {QStringLiteral("flatten"), true}});
        if (id < 0)
            return Result<void>::failure(QStringLiteral("the browser closed the connection"));
        requests.insert(tab.targetId, id);
    }
    if (requests.isEmpty())
        return Result<void>::success();

    const bool answered = m_connection.waitForAnswers(requests.values(), deadline);
    for (auto it = requests.cbegin(); it != requests.cend(); ++it) {
        if (!m_connection.hasAnswer(it.value())) {
            m_connection.forget(it.value());
            continue;
        }
        // A tab that closed meanwhile refuses; it simply stays without a session.
        const Result<QJsonObject> reply = m_connection.takeAnswer(it.value());
        const QString sessionId = reply ? reply->value(QStringLiteral("sessionId")).toString() : QString();
        if (!sessionId.isEmpty())
            m_sessions.insert(it.key(), sessionId);
    }
    if (!answered) {
        return Result<void>::failure(isConnected()
                                         ? QStringLiteral("time limit reached attaching to the tabs")
                                         : QStringLiteral("the browser closed the connection"));
    }
    return Result<void>::success();
}

void DevToolsBrowser::describe(QList<Tab>& tabs, const QDeadlineTimer& deadline)
{
    QHash<QString, qint64> requests;
    for (const Tab& tab : tabs) {
        const QString sessionId = m_sessions.value(tab.targetId);
        if (sessionId.isEmpty())
            continue;
        const auto unanswered = m_unansweredQueries.constFind(tab.targetId);
        if (unanswered != m_unansweredQueries.cend()) {
            if (!m_connection.hasAnswer(*unanswered))
                continue;
            // It answered at last: ask afresh below.
            m_connection.forget(*unanswered);
            m_unansweredQueries.remove(tab.targetId);
        }
        const qint64 id = m_connection.send(QStringLiteral("Runtime.evaluate"),
                                            {{QStringLiteral("expression"), kDescribeTab},
                                             {QStringLiteral("returnByValue"), true},
                                             {QStringLiteral("silent"), true}},
                                            sessionId);
        if (id >= 0)
            requests.insert(tab.targetId, id);
    }
    if (requests.isEmpty())
        return;

    m_connection.waitForAnswers(requests.values(), earlier(deadline, QDeadlineTimer(kTabAnswerLimit)));
    for (Tab& tab : tabs) {
        const auto request = requests.constFind(tab.targetId);
        if (request == requests.cend())
            continue;
        if (!m_connection.hasAnswer(*request)) {
            m_unansweredQueries.insert(tab.targetId, *request);
            continue;
        }
        // A page between two documents has no context to answer in: hidden for this look.
        const Result<QJsonObject> reply = m_connection.takeAnswer(*request);
        if (!reply)
            continue;
        const QJsonArray value =
            reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toArray();
        tab.isVisible = value.at(0).toString() == QStringLiteral("visible");
        tab.hasFocus = value.at(1).toBool();
    }
}

Result<QString> DevToolsBrowser::pageSession(const QString& targetId, const QDeadlineTimer& deadline)
{
    if (!m_sessions.contains(targetId)) {
        const Result<void> attached = attach({Tab{targetId, QString()}}, deadline);
        if (!attached)
            return Result<QString>::failure(attached.error());
        if (!m_sessions.contains(targetId))
            return Result<QString>::failure(QStringLiteral("the tab is gone"));
    }
    const QString sessionId = m_sessions.value(targetId);
    if (!m_committedLoaders.contains(sessionId)) {
        // Page events tell when a navigation has committed.
        const Result<QJsonObject> enabled =
            m_connection.call(QStringLiteral("Page.enable"), {}, sessionId, deadline);
        if (!enabled)
            return Result<QString>::failure(enabled.error());
        m_committedLoaders.insert(sessionId, QString());
    }
    return sessionId;
}

Result<void> DevToolsBrowser::navigate(const QString& targetId, const QString& url,
                                       const QDeadlineTimer& deadline)
{
    if (!isConnected())
        return Result<void>::failure(QStringLiteral("not connected to the browser"));
    const Result<QString> session = pageSession(targetId, deadline);
    if (!session)
        return Result<void>::failure(session.error());
    const QString sessionId = session.value();

    const Result<QJsonObject> reply = m_connection.call(QStringLiteral("Page.navigate"),
                                                        {{QStringLiteral("url"), url}}, sessionId, deadline);
    if (!reply)
        return Result<void>::failure(reply.error());
    const QString refusal = reply->value(QStringLiteral("errorText")).toString();
    if (!refusal.isEmpty())
        return Result<void>::failure(QStringLiteral("the browser did not load the address: ") + refusal);

    // The answer comes when the navigation starts; the tab still shows the old address until
    // the new document commits.
    const QString loader = reply->value(QStringLiteral("loaderId")).toString();
    if (loader.isEmpty())
        return Result<void>::success();
    EventWait committed([&] { return m_committedLoaders.value(sessionId) == loader || !isConnected(); });
    connect(&m_connection, &DevToolsConnection::progressed, &committed, &EventWait::wake);
    committed.wait(deadline);
    if (m_committedLoaders.value(sessionId) != loader) {
        return Result<void>::failure(
            isConnected() ? QStringLiteral("time limit reached before the tab showed the address")
                          : QStringLiteral("the browser closed the connection"));
    }
    return Result<void>::success();
}

void DevToolsBrowser::handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    if (method == QStringLiteral("Target.attachedToTarget")) {
        // Every page is attached on its own; its session serves the looks too, and the guard has
        // switched on its page events.
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        const QString session = params.value(QStringLiteral("sessionId")).toString();
        const QString targetId = info.value(QStringLiteral("targetId")).toString();
        if (info.value(QStringLiteral("type")).toString() == QStringLiteral("page") &&
            !m_sessions.contains(targetId)) {
            m_sessions.insert(targetId, session);
            m_committedLoaders.insert(session, QString());
        }
        return;
    }
    if (method == QStringLiteral("Page.frameNavigated")) {
        const QJsonObject frame = params.value(QStringLiteral("frame")).toObject();
        if (!frame.contains(QStringLiteral("parentId")) && m_committedLoaders.contains(sessionId))
            m_committedLoaders.insert(sessionId, frame.value(QStringLiteral("loaderId")).toString());
    } else if (method == QStringLiteral("Target.detachedFromTarget")) {
        const QString detached = params.value(QStringLiteral("sessionId")).toString();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it.value() == detached) {
                m_connection.forget(m_unansweredQueries.take(it.key()));
                m_committedLoaders.remove(detached);
                m_sessions.erase(it);
                break;
            }
        }
    }
}

void DevToolsBrowser::forgetTargets()
{
    m_sessions.clear();
    m_unansweredQueries.clear();
    m_committedLoaders.clear();
}
