#include "DevToolsNavigationGuard.h"

#include "Platform/linux/DevToolsLogging.h"
#include "Shared/HostnameRules.h"

#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace {
QJsonObject documentPattern(const QString& urlPattern)
{
    return {{QStringLiteral("urlPattern"), urlPattern},
            {QStringLiteral("resourceType"), QStringLiteral("Document")},
            {QStringLiteral("requestStage"), QStringLiteral("Request")}};
}

QString frameKey(const QString& sessionId, const QString& frameId)
{
    return sessionId + u'/' + frameId;
}
} // namespace

DevToolsNavigationGuard::DevToolsNavigationGuard(DevToolsConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    connect(&m_connection, &DevToolsConnection::eventReceived, this, &DevToolsNavigationGuard::handleEvent);
}

void DevToolsNavigationGuard::setHandlers(NavigationInterceptor::Handlers handlers)
{
    m_handlers = std::move(handlers);
}

QJsonArray DevToolsNavigationGuard::fetchPatterns(const QList<BlockedSite>& sites)
{
    if (sites.size() > kMaxRulesWithOwnPatterns)
        return QJsonArray{documentPattern(QStringLiteral("*"))};

    // Wider than the rules on purpose: the engine makes the decision, the patterns only choose
    // what it is asked about. The leading "*" takes subdomains and user names, the endings a
    // path, a port or a trailing dot. Host names hold no wildcard or escape character.
    QSet<QString> seen;
    QJsonArray patterns;
    const auto add = [&](const QString& host) {
        if (host.isEmpty() || seen.contains(host))
            return;
        seen.insert(host);
        for (const QString& ending :
             {QStringLiteral("/*"), QStringLiteral(":*"), QStringLiteral("./*"), QStringLiteral(".:*")})
            patterns.append(documentPattern(QStringLiteral("*://*") + host + ending));
    };
    for (const BlockedSite& site : sites) {
        const QString domain = HostnameRules::canonical(site.domain);
        add(domain);
        // The browser writes international names in their ASCII form.
        add(QString::fromLatin1(QUrl::toAce(domain)));
    }
    return patterns;
}

void DevToolsNavigationGuard::setWatchedSites(const QList<BlockedSite>& sites)
{
    QJsonArray patterns = fetchPatterns(sites);
    if (patterns == m_patterns)
        return;
    m_patterns = std::move(patterns);
    for (auto it = m_pageTargets.cbegin(); it != m_pageTargets.cend(); ++it)
        enableInterception(it.key());
}

void DevToolsNavigationGuard::enableInterception(const QString& sessionId)
{
    if (m_patterns.isEmpty())
        m_connection.post(QStringLiteral("Fetch.disable"), {}, sessionId);
    else
        m_connection.post(QStringLiteral("Fetch.enable"), {{QStringLiteral("patterns"), m_patterns}},
                          sessionId);
}

void DevToolsNavigationGuard::begin()
{
    forget();
    m_connection.post(QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}}, {});
    // Present pages are attached at once; new ones are held before their first navigation until
    // their interception is on.
    m_connection.post(QStringLiteral("Target.setAutoAttach"),
                      {{QStringLiteral("autoAttach"), true},
                       {QStringLiteral("waitForDebuggerOnStart"), true},
                       {QStringLiteral("flatten"), true}},
                      {});
}

void DevToolsNavigationGuard::forget()
{
    m_pageTargets.clear();
    m_pageSessions.clear();
    m_handled.clear();
}

void DevToolsNavigationGuard::handleEvent(const QString& method, const QJsonObject& params,
                                          const QString& sessionId)
{
    if (method == QStringLiteral("Fetch.requestPaused")) {
        handleRequestPaused(params, sessionId);
    } else if (method == QStringLiteral("Target.attachedToTarget")) {
        handleAttached(params);
    } else if (method == QStringLiteral("Page.frameNavigated")) {
        const QJsonObject frame = params.value(QStringLiteral("frame")).toObject();
        if (m_pageTargets.contains(sessionId)) {
            judgeShown(sessionId, frame.value(QStringLiteral("id")).toString(),
                       frame.value(QStringLiteral("url")).toString());
        }
    } else if (method == QStringLiteral("Target.targetInfoChanged")) {
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        const QString targetId = info.value(QStringLiteral("targetId")).toString();
        const QString pageSession = m_pageSessions.value(targetId);
        // A page's main frame has the page's id.
        if (!pageSession.isEmpty())
            judgeShown(pageSession, targetId, info.value(QStringLiteral("url")).toString());
    } else if (method == QStringLiteral("Target.detachedFromTarget")) {
        const QString detached = params.value(QStringLiteral("sessionId")).toString();
        m_pageSessions.remove(m_pageTargets.take(detached));
        const QString prefix = detached + u'/';
        for (auto it = m_handled.begin(); it != m_handled.end();)
            it = it.key().startsWith(prefix) ? m_handled.erase(it) : std::next(it);
    }
}

void DevToolsNavigationGuard::handleAttached(const QJsonObject& params)
{
    const QString sessionId = params.value(QStringLiteral("sessionId")).toString();
    const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
    const bool isWaiting = params.value(QStringLiteral("waitingForDebugger")).toBool();
    if (info.value(QStringLiteral("type")).toString() != QStringLiteral("page")) {
        // Workers and the like are only let go.
        if (isWaiting)
            m_connection.post(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
        return;
    }
    const QString targetId = info.value(QStringLiteral("targetId")).toString();
    m_pageTargets.insert(sessionId, targetId);
    m_pageSessions.insert(targetId, sessionId);
    // Back to back: the page (and an opener waiting on it) stays frozen until it is let go.
    if (!m_patterns.isEmpty())
        enableInterception(sessionId);
    if (isWaiting)
        m_connection.post(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
    // Page events report what interception cannot hold.
    m_connection.post(QStringLiteral("Page.enable"), {}, sessionId);
    judgeShown(sessionId, targetId, info.value(QStringLiteral("url")).toString());
}

void DevToolsNavigationGuard::handleRequestPaused(const QJsonObject& params, const QString& sessionId)
{
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const QString url =
        params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString();
    const QString frameId = params.value(QStringLiteral("frameId")).toString();
    const std::optional<NavigationBlock> block =
        m_handlers.decide ? m_handlers.decide(url) : std::optional<NavigationBlock>();
    if (!block) {
        m_connection.post(QStringLiteral("Fetch.continueRequest"), {{QStringLiteral("requestId"), requestId}},
                          sessionId);
        return;
    }
    // The block page first: failing first would let the browser's error page flash.
    const auto fail = [this, sessionId, requestId] {
        m_connection.post(QStringLiteral("Fetch.failRequest"),
                          {{QStringLiteral("requestId"), requestId},
                           {QStringLiteral("errorReason"), QStringLiteral("BlockedByClient")}},
                          sessionId);
    };
    if (isAlreadyHandled(sessionId, frameId, url, *block)) {
        // Seen by an event already: show the page again, but it is one block.
        m_connection.post(
            QStringLiteral("Page.navigate"),
            {{QStringLiteral("url"), block->blockPageURL}, {QStringLiteral("frameId"), frameId}}, sessionId,
            [fail](const Result<QJsonObject>&) { fail(); });
        return;
    }
    showBlockPage(sessionId, frameId, *block, fail);
}

void DevToolsNavigationGuard::judgeShown(const QString& sessionId, const QString& frameId, const QString& url)
{
    if (url.isEmpty() || !m_handlers.decide)
        return;
    const std::optional<NavigationBlock> block = m_handlers.decide(url);
    if (!block || isAlreadyHandled(sessionId, frameId, url, *block))
        return;
    showBlockPage(sessionId, frameId, *block);
}

bool DevToolsNavigationGuard::isAlreadyHandled(const QString& sessionId, const QString& frameId,
                                               const QString& url, const NavigationBlock& block)
{
    Handled& handled = m_handled[frameKey(sessionId, frameId)];
    if (handled.url == url && handled.since.isValid() && handled.since.elapsed() < kSameNavigationMs)
        return true;
    handled.url = url;
    handled.blockPageURL = block.blockPageURL;
    handled.since.start();
    return false;
}

std::optional<QString> DevToolsNavigationGuard::blockPageReplacing(const QString& targetId,
                                                                   const QString& url) const
{
    const QString sessionId = m_pageSessions.value(targetId);
    if (sessionId.isEmpty())
        return std::nullopt;
    const auto handled = m_handled.constFind(frameKey(sessionId, targetId));
    if (handled == m_handled.cend() || handled->url != url || handled->since.elapsed() >= kSameNavigationMs)
        return std::nullopt;
    return handled->blockPageURL;
}

void DevToolsNavigationGuard::showBlockPage(const QString& sessionId, const QString& frameId,
                                            const NavigationBlock& block, std::function<void()> then)
{
    qCInfo(lcDevTools).noquote() << QStringLiteral("sending ") + block.url +
                                        QStringLiteral(" to the block page before it shows");
    QJsonObject params{{QStringLiteral("url"), block.blockPageURL}};
    if (!frameId.isEmpty())
        params.insert(QStringLiteral("frameId"), frameId);
    // Should the connection close meanwhile, the browser lets its held requests go by itself.
    m_connection.post(QStringLiteral("Page.navigate"), params, sessionId,
                      [this, block, then](const Result<QJsonObject>& answer) {
                          if (then)
                              then();
                          if (!answer || !answer->value(QStringLiteral("errorText")).toString().isEmpty()) {
                              qCInfo(lcDevTools).noquote()
                                  << QStringLiteral("the tab did not take the block page: ") +
                                         (answer ? answer->value(QStringLiteral("errorText")).toString()
                                                 : answer.error());
                              return;
                          }
                          if (m_handlers.blocked)
                              m_handlers.blocked(block);
                      });
}
