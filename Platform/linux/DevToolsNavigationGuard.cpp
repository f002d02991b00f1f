#include "DevToolsNavigationGuard.h"

#include "Platform/linux/DevToolsLogging.h"
#include "Shared/HostnameRules.h"

#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {
QJsonObject requestPattern(const QString& urlPattern)
{
    return {{QStringLiteral("urlPattern"), urlPattern}, {QStringLiteral("requestStage"), QStringLiteral("Request")}};
}

QString frameKey(const QString& sessionId, const QString& frameId)
{
    return sessionId + u'/' + frameId;
}

bool isDocument(const QJsonObject& params)
{
    return params.value(QStringLiteral("resourceType")).toString() == QStringLiteral("Document");
}
} // namespace

DevToolsNavigationGuard::DevToolsNavigationGuard(DevToolsConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection), m_patterns(fetchPatterns({}))
{
    connect(&m_connection, &DevToolsConnection::eventReceived, this, &DevToolsNavigationGuard::handleEvent);
}

void DevToolsNavigationGuard::setHandlers(NavigationInterceptor::Handlers handlers)
{
    m_handlers = std::move(handlers);
}

QJsonArray DevToolsNavigationGuard::fetchPatterns(const QList<BlockedSite>& sites)
{
    // Interception stays on with nothing to hold: the browser equips a page's loaders for it only
    // while it is on as the page loads, so a page loaded while it was off would go on sending
    // its prefetches and subresources once its host is watched. A reserved name no address has.
    if (sites.isEmpty())
        return QJsonArray{requestPattern(QStringLiteral("*://nothing.invalid/*"))};
    if (sites.size() > kMaxRulesWithOwnPatterns) {
        QJsonObject everyDocument = requestPattern(QStringLiteral("*"));
        everyDocument.insert(QStringLiteral("resourceType"), QStringLiteral("Document"));
        return QJsonArray{everyDocument};
    }

    // Wider than the rules on purpose: the engine makes the decision, the patterns only choose
    // what it is asked about. The leading "*" takes subdomains and user names, the endings a
    // path, a port or a trailing dot. Host names hold no wildcard or escape character. Every
    // kind of request is held, so that a prefetch or a subresource does not reach the host
    // either.
    QSet<QString> seen;
    QJsonArray patterns;
    const auto add = [&](const QString& host) {
        if (host.isEmpty() || seen.contains(host))
            return;
        seen.insert(host);
        for (const QString& ending :
             {QStringLiteral("/*"), QStringLiteral(":*"), QStringLiteral("./*"), QStringLiteral(".:*")})
            patterns.append(requestPattern(QStringLiteral("*://*") + host + ending));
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
    // Worked out once the browser answers: a browser started without the switch is tried every
    // few seconds, and with 100,000 sites the patterns are the costliest part of a try.
    if (!m_connection.isOpen()) {
        m_unappliedSites = sites;
        return;
    }
    m_unappliedSites.reset();
    QSet<QString> domains;
    domains.reserve(sites.size());
    for (const BlockedSite& site : sites)
        domains.insert(HostnameRules::canonical(site.domain));
    const bool blocksNewHost = !(domains - m_watchedDomains).isEmpty();
    m_watchedDomains = std::move(domains);

    QJsonArray patterns = fetchPatterns(sites);
    if (patterns != m_patterns) {
        m_patterns = std::move(patterns);
        enableInterception();
    }
    if (blocksNewHost)
        leaveNoCachedCopy();
}

void DevToolsNavigationGuard::enableInterception()
{
    // On the browser's own session: every tab, from its first request. Never switched off (see
    // fetchPatterns).
    m_connection.post(QStringLiteral("Fetch.enable"), {{QStringLiteral("patterns"), m_patterns}});
}

void DevToolsNavigationGuard::begin()
{
    forget();
    if (m_unappliedSites) {
        const QList<BlockedSite> sites = *std::exchange(m_unappliedSites, std::nullopt);
        m_watchedDomains.clear();
        for (const BlockedSite& site : sites)
            m_watchedDomains.insert(HostnameRules::canonical(site.domain));
        m_patterns = fetchPatterns(sites);
    }
    m_connection.post(QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
    // Present pages are attached at once, new ones before their first navigation, for their page
    // events and to send them to the block page.
    m_connection.post(QStringLiteral("Target.setAutoAttach"),
                      {{QStringLiteral("autoAttach"), true},
                       {QStringLiteral("waitForDebuggerOnStart"), true},
                       {QStringLiteral("flatten"), true}});
    // At once, for every page loaded from now on.
    enableInterception();
    // Whatever the browser cached before it was watched.
    m_isCacheClearPending = !m_watchedDomains.isEmpty();
}

void DevToolsNavigationGuard::forget()
{
    m_pageTargets.clear();
    m_pageSessions.clear();
    m_pageURLs.clear();
    m_frameSessions.clear();
    m_workerSession.clear();
    m_workerScopes.clear();
    m_handled.clear();
    m_blockPagesUnderway.clear();
    m_blockPageCommits.clear();
    m_ownBlockPageLoaders.clear();
    m_isCacheClearPending = false;
}

void DevToolsNavigationGuard::handleEvent(const QString& method, const QJsonObject& params,
                                          const QString& sessionId)
{
    if (method == QStringLiteral("Fetch.requestPaused")) {
        if (sessionId.isEmpty())
            handleRequestPaused(params);
    } else if (method == QStringLiteral("Target.attachedToTarget")) {
        handleAttached(params);
    } else if (method == QStringLiteral("Page.frameStartedNavigating")) {
        // The earliest sign of a navigation interception cannot hold.
        if (m_pageTargets.contains(sessionId)) {
            judgeShown(sessionId, params.value(QStringLiteral("frameId")).toString(),
                       params.value(QStringLiteral("url")).toString());
        }
    } else if (method == QStringLiteral("Page.frameNavigated")) {
        if (m_pageTargets.contains(sessionId))
            handleFrameNavigated(params.value(QStringLiteral("frame")).toObject(), sessionId);
    } else if (method == QStringLiteral("Page.frameAttached")) {
        if (m_pageTargets.contains(sessionId))
            m_frameSessions.insert(params.value(QStringLiteral("frameId")).toString(), sessionId);
    } else if (method == QStringLiteral("Page.frameDetached")) {
        m_frameSessions.remove(params.value(QStringLiteral("frameId")).toString());
    } else if (method == QStringLiteral("Target.targetInfoChanged")) {
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        const QString targetId = info.value(QStringLiteral("targetId")).toString();
        const QString pageSession = m_pageSessions.value(targetId);
        // A page's main frame has the page's id.
        if (!pageSession.isEmpty()) {
            const QString url = info.value(QStringLiteral("url")).toString();
            m_pageURLs.insert(targetId, url);
            judgeShown(pageSession, targetId, url);
        }
    } else if (method == QStringLiteral("ServiceWorker.workerRegistrationUpdated")) {
        if (sessionId == m_workerSession)
            handleRegistrations(params.value(QStringLiteral("registrations")).toArray());
    } else if (method == QStringLiteral("Target.detachedFromTarget")) {
        handleDetached(params.value(QStringLiteral("sessionId")).toString());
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
    // Page events report what interception cannot hold; they are on before the page goes on.
    m_connection.post(QStringLiteral("Page.enable"), {}, sessionId);
    if (isWaiting)
        m_connection.post(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, sessionId);
    if (m_workerSession.isEmpty()) {
        // One page session reports the browser's service worker registrations.
        m_workerSession = sessionId;
        m_workerScopes.clear();
        m_connection.post(QStringLiteral("ServiceWorker.enable"), {}, sessionId);
    }
    if (std::exchange(m_isCacheClearPending, false))
        clearCache();
    const QString url = info.value(QStringLiteral("url")).toString();
    m_pageURLs.insert(targetId, url);
    judgeShown(sessionId, targetId, url);
}

void DevToolsNavigationGuard::handleDetached(const QString& sessionId)
{
    const QString targetId = m_pageTargets.take(sessionId);
    m_pageSessions.remove(targetId);
    m_pageURLs.remove(targetId);
    for (auto it = m_frameSessions.begin(); it != m_frameSessions.end();)
        it = it.value() == sessionId ? m_frameSessions.erase(it) : std::next(it);
    const QString prefix = sessionId + u'/';
    for (auto it = m_handled.begin(); it != m_handled.end();)
        it = it.key().startsWith(prefix) ? m_handled.erase(it) : std::next(it);
    if (sessionId == m_workerSession) {
        m_workerSession.clear();
        m_workerScopes.clear();
        // Another page takes over the registrations.
        if (!m_pageTargets.isEmpty()) {
            m_workerSession = m_pageTargets.cbegin().key();
            m_connection.post(QStringLiteral("ServiceWorker.enable"), {}, m_workerSession);
        }
    }
}

void DevToolsNavigationGuard::handleFrameNavigated(const QJsonObject& frame, const QString& sessionId)
{
    const QString frameId = frame.value(QStringLiteral("id")).toString();
    const QString url = frame.value(QStringLiteral("url")).toString() +
                        frame.value(QStringLiteral("urlFragment")).toString();
    const QString targetId = m_pageTargets.value(sessionId);
    const QString key = frameKey(sessionId, frameId);
    if (m_blockPagesUnderway.contains(key) && m_handled.value(key).blockPageURL == url)
        m_blockPageCommits[key].append(frame.value(QStringLiteral("loaderId")).toString());
    if (frame.contains(QStringLiteral("parentId"))) {
        m_frameSessions.insert(frameId, sessionId);
    } else if (frameId == targetId) {
        const QString left = m_pageURLs.value(targetId);
        m_pageURLs.insert(targetId, url);
        // The page a tab just left for the block page waits in the back/forward cache.
        const auto handled = m_handled.constFind(key);
        if (handled != m_handled.cend() && handled->blockPageURL == url && isBlocked(left))
            clearCache();
    }
    judgeShown(sessionId, frameId, url);
}

void DevToolsNavigationGuard::handleRegistrations(const QJsonArray& registrations)
{
    for (const QJsonValue& entry : registrations) {
        const QJsonObject registration = entry.toObject();
        const QString id = registration.value(QStringLiteral("registrationId")).toString();
        if (registration.value(QStringLiteral("isDeleted")).toBool())
            m_workerScopes.remove(id);
        else
            m_workerScopes.insert(id, registration.value(QStringLiteral("scopeURL")).toString());
    }
    unregisterBlockedWorkers();
}

void DevToolsNavigationGuard::handleRequestPaused(const QJsonObject& params)
{
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const QString url =
        params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString();
    const std::optional<NavigationBlock> block =
        m_handlers.decide ? m_handlers.decide(url) : std::optional<NavigationBlock>();
    if (!block) {
        m_connection.post(QStringLiteral("Fetch.continueRequest"), {{QStringLiteral("requestId"), requestId}});
        return;
    }
    const auto fail = [this, requestId] {
        m_connection.post(QStringLiteral("Fetch.failRequest"),
                          {{QStringLiteral("requestId"), requestId},
                           {QStringLiteral("errorReason"), QStringLiteral("BlockedByClient")}});
    };
    // A tab's main frame has the tab's id; any other frame belongs to the page that reported it.
    const QString frameId = params.value(QStringLiteral("frameId")).toString();
    QString sessionId = m_pageSessions.value(frameId);
    if (sessionId.isEmpty())
        sessionId = m_frameSessions.value(frameId);
    qCDebug(lcDevTools).noquote() << QStringLiteral("held ") + params.value(QStringLiteral("resourceType")).toString() +
                                         QStringLiteral(" request to a blocked host: ") + block->hostname;
    if (!isDocument(params) || sessionId.isEmpty()) {
        // Nothing to show instead: a prefetch or a subresource, or a frame not known yet (its
        // error page is caught when it reports the address).
        fail();
        return;
    }
    // The block page first: failing first would let the browser's error page flash.
    if (isAlreadyHandled(sessionId, frameId, url, *block)) {
        // Seen as it started: the block page is on its way, and a second one would cut the
        // first short. The held request goes once the block page has taken the frame, so that
        // the browser's error page for it never shows.
        const QString key = frameKey(sessionId, frameId);
        if (m_blockPagesUnderway.contains(key))
            m_blockPagesUnderway[key].append(fail);
        else
            fail();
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

bool DevToolsNavigationGuard::isBlocked(const QString& url) const
{
    return !url.isEmpty() && m_handlers.decide && m_handlers.decide(url).has_value();
}

void DevToolsNavigationGuard::leaveNoCachedCopy()
{
    if (m_pageTargets.isEmpty()) {
        m_isCacheClearPending = m_connection.isOpen();
        return;
    }
    // Every tab, not only the one in front.
    for (auto it = m_pageURLs.cbegin(); it != m_pageURLs.cend(); ++it)
        judgeShown(m_pageSessions.value(it.key()), it.key(), it.value());
    clearCache();
    unregisterBlockedWorkers();
}

void DevToolsNavigationGuard::clearCache()
{
    if (m_pageTargets.isEmpty()) {
        m_isCacheClearPending = true;
        return;
    }
    m_connection.post(QStringLiteral("Network.clearBrowserCache"), {}, m_pageTargets.cbegin().key(),
                      [](const Result<QJsonObject>& answer) {
                          if (answer)
                              qCInfo(lcDevTools) << "emptied the browser's cache: a blocked page may have been kept there";
                          else
                              qCInfo(lcDevTools).noquote() << QStringLiteral("emptying the cache failed: ") + answer.error();
                      });
}

void DevToolsNavigationGuard::unregisterBlockedWorkers()
{
    if (m_workerSession.isEmpty())
        return;
    for (const QString& scope : std::as_const(m_workerScopes)) {
        if (!isBlocked(scope))
            continue;
        qCInfo(lcDevTools).noquote() << QStringLiteral("unregistering the service worker of ") + scope;
        m_connection.post(QStringLiteral("ServiceWorker.unregister"), {{QStringLiteral("scopeURL"), scope}},
                          m_workerSession);
    }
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
    const QString key = frameKey(sessionId, frameId);
    m_blockPagesUnderway.insert(key, {});
    m_blockPageCommits.remove(key);
    m_connection.post(QStringLiteral("Page.navigate"), params, sessionId,
                      [this, block, then, key](const Result<QJsonObject>& answer) {
                          if (then)
                              then();
                          for (const auto& held : m_blockPagesUnderway.take(key))
                              held();
                          const QStringList commits = m_blockPageCommits.take(key);
                          if (!answer || !answer->value(QStringLiteral("errorText")).toString().isEmpty()) {
                              qCInfo(lcDevTools).noquote()
                                  << QStringLiteral("the tab did not take the block page: ") +
                                         (answer ? answer->value(QStringLiteral("errorText")).toString()
                                                 : answer.error());
                              return;
                          }
                          const QString loader = answer->value(QStringLiteral("loaderId")).toString();
                          m_ownBlockPageLoaders.append(loader);
                          if (m_ownBlockPageLoaders.size() > kOwnLoadersKept)
                              m_ownBlockPageLoaders.removeFirst();
                          const auto isOthers = [&](const QString& committed) {
                              return committed != loader && !m_ownBlockPageLoaders.contains(committed);
                          };
                          if (!loader.isEmpty() && std::any_of(commits.cbegin(), commits.cend(), isOthers)) {
                              qCInfo(lcDevTools).noquote()
                                  << QStringLiteral("another program had already shown the block page for ") +
                                         block.url + QStringLiteral(": counted there");
                              return;
                          }
                          if (m_handlers.blocked)
                              m_handlers.blocked(block);
                      });
}
