/*
 * Keeps one DevTools connection to a Chromium-family browser process and a table of its page tabs,
 * fed by target and binding events. connectTo either opens a known WebSocket path or first asks
 * /json/version for one. Failures and closes go through a backoff and a single-shot retry timer,
 * and each change of reachability is logged once. Once the connection is open, the guard begins,
 * the HTTP tab list sets a first order, and each attached page gets a binding and a reporter
 * script. pageTabs returns the tabs by rank, and navigate sends an address through a tab's
 * session.
 */
#include "DevToolsBrowser.h"

#include "Platform/linux/DevToolsActivePort.h"
#include "Platform/linux/DevToolsLogging.h"
#include "Platform/linux/LoopbackHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace {
// Each page reports, from a world of its own that the page's scripts cannot see, whether it is
// visible and has the focus: once when it starts and again whenever that changes.
const QString kReportWorld = QStringLiteral("tarnwall-tab-state");
// The reporter calls this name as a global function, and handleEvent matches the same name in
// Runtime.bindingCalled.
const QString kReportBinding = QStringLiteral("reportTabState");
// Reports only from the top frame and only when the pair changes. On blur it reads the state after
// a zero-delay timeout, and errors thrown by the binding are swallowed.
const QString kReporter = QStringLiteral(
    "(() => {"
    "  if (window !== window.top) return;"
    "  let last = '';"
    "  const report = () => {"
    "    const state = JSON.stringify([document.visibilityState, document.hasFocus()]);"
    "    if (state === last) return;"
    "    last = state;"
    "    try { reportTabState(state); } catch (e) {}"
    "  };"
    "  document.addEventListener('visibilitychange', report);"
    "  window.addEventListener('focus', report);"
    "  window.addEventListener('blur', () => setTimeout(report, 0));"
    "  report();"
    "})();");
} // namespace

DevToolsBrowser::DevToolsBrowser(qint64 processIdentifier, QObject* parent)
    : QObject(parent), m_processIdentifier(processIdentifier), m_guard(m_connection)
{
    m_clock.start();
    m_retry.setSingleShot(true);
    // Fires only once an endpoint with a port has been given.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // While nobody holds the browser's requests it lets them all through, so the connection
        // is made again without waiting for the next look.
        if (m_endpoint.port != 0)
            connectTo(m_endpoint);
    });
    connect(&m_connection, &DevToolsConnection::opened, this, &DevToolsBrowser::handleOpened);
    connect(&m_connection, &DevToolsConnection::failed, this, &DevToolsBrowser::handleFailed);
    connect(&m_connection, &DevToolsConnection::closed, this, &DevToolsBrowser::handleClosed);
    connect(&m_connection, &DevToolsConnection::eventReceived, this, &DevToolsBrowser::handleEvent);
}

void DevToolsBrowser::connectTo(const DevToolsEndpoint& endpoint)
{
    m_endpoint = endpoint;
    // Returns while a connection is open, opening or being resolved, or while the backoff forbids
    // a try. The endpoint is stored first, so a later retry uses the newest one.
    if (isConnected() || m_connection.isOpening() || m_isResolving || !m_backoff.mayTry(now()))
        return;
    m_retry.stop();
    if (!endpoint.browserPath.isEmpty()) {
        m_connection.open(endpoint, kConnectLimit);
        return;
    }
    // With no path known, the port's /json/version is asked for webSocketDebuggerUrl;
    // m_isResolving blocks a second request in the meantime.
    m_isResolving = true;
    LoopbackHttp::get(endpoint.port, QStringLiteral("/json/version"), kConnectLimit, this,
                      [this, endpoint](const Result<QByteArray>& version) {
                          m_isResolving = false;
                          if (!version) {
                              handleFailed(version.error());
                              return;
                          }
                          const QUrl socketUrl(QJsonDocument::fromJson(version.value())
                                                   .object()
                                                   .value(QStringLiteral("webSocketDebuggerUrl"))
                                                   .toString());
                          // The answer's path must pass the same check as a DevToolsActivePort
                          // path before it is opened.
                          if (!DevToolsActivePort::isBrowserPath(socketUrl.path())) {
                              handleFailed(QStringLiteral("the browser named no WebSocket path on port ") +
                                           QString::number(endpoint.port));
                              return;
                          }
                          // Uses the port captured when the request began, which may differ from
                          // m_endpoint by now.
                          m_connection.open(DevToolsEndpoint{endpoint.port, socketUrl.path()}, kConnectLimit);
                      });
}

// Records the problem and counts it against the backoff, but unlike scheduleRetry it does not arm
// the timer.
void DevToolsBrowser::noteFailure(const QString& problem)
{
    m_problem = problem;
    setState(problem);
    m_backoff.failed(now());
}

void DevToolsBrowser::handleOpened()
{
    m_backoff.connected(now());
    m_problem.clear();
    // Emptied so that only tabs seen on this connection are kept.
    m_tabs.clear();
    m_guard.begin();
    // Connected counts once the browser has answered: an endpoint that accepts and drops every
    // connection is one failure, logged once, not a connection made again and again.
    m_connection.post(QStringLiteral("Browser.getVersion"), {}, {}, [this](const Result<QJsonObject>& answer) {
        if (answer)
            setState(QString());
    });
    readActivationOrder();
}

void DevToolsBrowser::readActivationOrder()
{
    // The HTTP list, unlike the protocol's own, puts the most recently activated tab first. Read
    // once per connection; the tabs' own reports keep the order from then on.
    LoopbackHttp::get(m_endpoint.port, QStringLiteral("/json/list"), kConnectLimit, this,
                      [this](const Result<QByteArray>& body) {
                          // Dropped if the request failed or the connection went away in the
                          // meantime.
                          if (!body || !isConnected())
                              return;
                          const QJsonArray list = QJsonDocument::fromJson(body.value()).array();
                          for (qsizetype i = 0; i < list.size(); ++i) {
                              // The first listed tab gets rank -1, the second -2 and so on, so the
                              // descending sort in pageTabs keeps the list's order among them. A
                              // tab already ranked above zero keeps its rank.
                              const auto tab = m_tabs.find(list.at(i).toObject().value(QStringLiteral("id")).toString());
                              // Only tabs not active since connecting.
                              if (tab != m_tabs.end() && tab->rank <= 0)
                                  tab->rank = -(i + 1);
                          }
                      });
}

void DevToolsBrowser::handleFailed(const QString& reason)
{
    scheduleRetry(reason);
}

void DevToolsBrowser::handleClosed(const QString& reason)
{
    m_tabs.clear();
    // The tabs and the guard's record belong to the closed connection and are dropped before the
    // retry.
    m_guard.forget();
    scheduleRetry(QStringLiteral("the connection closed: ") + reason);
}

void DevToolsBrowser::scheduleRetry(const QString& problem)
{
    m_problem = problem;
    setState(problem);
    // The timer waits for the delay that failed() returns for this failure.
    m_retry.start(m_backoff.failed(now()));
}

void DevToolsBrowser::setState(const QString& problem)
{
    // Only changes are logged: an empty text means connected, any other text is the problem. A
    // null problem is stored as an empty text, and a later null compares equal to it. While
    // m_loggedState is null, the state is always logged.
    if (!m_loggedState.isNull() && m_loggedState == problem)
        return;
    m_loggedState = problem.isNull() ? QStringLiteral("") : problem;
    const QString browser = QStringLiteral("the browser with process ") + QString::number(m_processIdentifier);
    if (problem.isEmpty()) {
        qCInfo(lcDevTools).noquote() << QStringLiteral("connected to ") + browser + QStringLiteral(" on port ") +
                                            QString::number(m_endpoint.port);
    } else {
        qCInfo(lcDevTools).noquote() << browser + QStringLiteral(" cannot be reached: ") + problem;
    }
}

QList<DevToolsBrowser::Tab> DevToolsBrowser::pageTabs() const
{
    QList<std::pair<qint64, Tab>> ranked;
    ranked.reserve(m_tabs.size());
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        const TabState& state = *it;
        // For kNavigationGrace after navigate, the sent address stands for the tab's address, so a
        // look right after sending sees it before the browser reports the change. After that, or
        // once cleared, the reported url is used.
        const bool isSent = !state.sentURL.isEmpty() && state.sentAt.isValid() &&
                            state.sentAt.elapsed() < kNavigationGrace.count();
        QString url = isSent ? state.sentURL : state.url;
        // A navigation held and replaced meanwhile is already the block page, not a page to send
        // there a second time, which would also cut short whatever the user opens next.
        url = m_guard.blockPageReplacing(it.key(), url).value_or(url);
        ranked.append({state.rank, Tab{it.key(), url, state.isVisible, state.hasFocus}});
    }
    // Highest rank first; stable_sort keeps equal ranks in the hash's iteration order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Tab> tabs;
    tabs.reserve(ranked.size());
    for (auto& entry : ranked)
        tabs.append(std::move(entry.second));
    return tabs;
}

Result<void> DevToolsBrowser::navigate(const QString& targetId, const QString& url)
{
    const auto tab = m_tabs.find(targetId);
    // Fails rather than queueing when the tab is unknown or has no session yet through which to
    // send Page.navigate.
    if (!isConnected() || tab == m_tabs.end())
        return Result<void>::failure(QStringLiteral("the tab is gone"));
    if (tab->sessionId.isEmpty())
        return Result<void>::failure(QStringLiteral("the tab is not attached yet"));
    // Recorded before the post, so pageTabs shows the new address at once.
    tab->sentURL = url;
    tab->sentAt.start();
    m_connection.post(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, tab->sessionId,
                      [this, targetId, url](const Result<QJsonObject>& reply) {
                          // A refusal is either the errorText in the reply or the failure of the
                          // call itself; an empty one means the browser took the address.
                          const QString refusal =
                              reply ? reply->value(QStringLiteral("errorText")).toString() : reply.error();
                          if (refusal.isEmpty())
                              return;
                          qCInfo(lcDevTools).noquote()
                              << QStringLiteral("the browser did not load the address: ") + refusal;
                          // The next look sees the tab as it is.
                          const auto refused = m_tabs.find(targetId);
                          // Cleared only when no later navigate has replaced the sent address.
                          if (refused != m_tabs.end() && refused->sentURL == url)
                              refused->sentURL.clear();
                      });
    return Result<void>::success();
}

void DevToolsBrowser::handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId)
{
    if (method == QStringLiteral("Target.targetCreated") || method == QStringLiteral("Target.targetInfoChanged")) {
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        if (info.value(QStringLiteral("type")).toString() != QStringLiteral("page"))
            return;
        const QString targetId = info.value(QStringLiteral("targetId")).toString();
        auto tab = m_tabs.find(targetId);
        if (tab == m_tabs.end())
            tab = m_tabs.insert(targetId, TabState{});
        tab->url = info.value(QStringLiteral("url")).toString();
        // Once the browser reports the sent address, the reported url takes over.
        if (tab->url == tab->sentURL)
            tab->sentURL.clear();
    } else if (method == QStringLiteral("Target.targetDestroyed")) {
        m_tabs.remove(params.value(QStringLiteral("targetId")).toString());
    } else if (method == QStringLiteral("Target.attachedToTarget")) {
        handleAttached(params);
    } else if (method == QStringLiteral("Target.detachedFromTarget")) {
        const QString detached = params.value(QStringLiteral("sessionId")).toString();
        // Only the session is cleared. The tab stays until targetDestroyed, and navigate refuses
        // it until it is attached again.
        for (TabState& tab : m_tabs) {
            if (tab.sessionId == detached)
                tab.sessionId.clear();
        }
    } else if (method == QStringLiteral("Runtime.bindingCalled")) {
        if (params.value(QStringLiteral("name")).toString() == kReportBinding)
            handleReport(sessionId, params.value(QStringLiteral("payload")).toString());
    }
}

void DevToolsBrowser::handleAttached(const QJsonObject& params)
{
    const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
    if (info.value(QStringLiteral("type")).toString() != QStringLiteral("page"))
        return;
    const QString targetId = info.value(QStringLiteral("targetId")).toString();
    auto tab = m_tabs.find(targetId);
    // A tab attached before any created event takes its url from the attach info; an existing tab
    // keeps its own.
    if (tab == m_tabs.end()) {
        tab = m_tabs.insert(targetId, TabState{});
        tab->url = info.value(QStringLiteral("url")).toString();
    }
    tab->sessionId = params.value(QStringLiteral("sessionId")).toString();
    m_connection.post(QStringLiteral("Runtime.addBinding"),
                      {{QStringLiteral("name"), kReportBinding}, {QStringLiteral("executionContextName"), kReportWorld}},
                      tab->sessionId);
    // Runs in the same named world as the binding; runImmediately runs it in the current document
    // as well as in later ones.
    m_connection.post(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                      {{QStringLiteral("source"), kReporter},
                       {QStringLiteral("worldName"), kReportWorld},
                       {QStringLiteral("runImmediately"), true}},
                      tab->sessionId);
}

void DevToolsBrowser::handleReport(const QString& sessionId, const QString& payload)
{
    const QJsonArray state = QJsonDocument::fromJson(payload.toUtf8()).array();
    for (TabState& tab : m_tabs) {
        if (tab.sessionId != sessionId)
            continue;
        // The payload is [visibilityState, hasFocus]; a malformed one reads as not visible and not
        // focused.
        const bool isVisible = state.at(0).toString() == QStringLiteral("visible");
        // A tab coming into view is the one its window shows now.
        if (isVisible && !tab.isVisible)
            tab.rank = m_nextRank++;
        tab.isVisible = isVisible;
        tab.hasFocus = state.at(1).toBool();
        // Only the first tab with this session is updated.
        return;
    }
}
