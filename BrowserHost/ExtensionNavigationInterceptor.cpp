#include "ExtensionNavigationInterceptor.h"

#include "Engine/BlockPage.h"
#include "Shared/HostnameRules.h"

#include <QStringList>

ExtensionNavigationInterceptor::ExtensionNavigationInterceptor(ExtensionSession* session, QObject* parent)
    : QObject(parent), m_session(session)
{
    connect(session, &ExtensionSession::tabsChanged, this, [this] { reviewTabs(true); });
    connect(session, &ExtensionSession::blockPageRequested, this,
            &ExtensionNavigationInterceptor::answerBlockPage);
}

void ExtensionNavigationInterceptor::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

void ExtensionNavigationInterceptor::setWatchedSites(const QList<BlockedSite>& sites)
{
    if (!m_session)
        return;
    m_hasRules = true;
    QStringList domains;
    QStringList hosts;
    for (const BlockedSite& site : sites) {
        // The browser rejects a whole rule list over one entry it cannot read, so only host
        // names in their canonical form go; the rest are still caught by the checks below.
        if (HostnameRules::isValid(site.domain))
            (site.includesSubdomains ? domains : hosts).append(HostnameRules::canonical(site.domain));
    }
    for (const QJsonObject& part : ExtensionProtocol::rules(domains, hosts))
        m_session->send(part);
    reviewTabs(false);
}

void ExtensionNavigationInterceptor::reviewTabs(bool onlyChanged)
{
    if (!m_session || !m_hasRules || !m_handlers.decide)
        return;
    QHash<qint64, QString> reviewed;
    const QList<ExtensionProtocol::Tab> tabs = m_session->tabs();
    for (const ExtensionProtocol::Tab& tab : tabs) {
        reviewed.insert(tab.id, tab.url);
        if (onlyChanged && m_reviewed.value(tab.id) == tab.url)
            continue;
        // Copied: the engine may replace the handlers from inside.
        const auto decide = m_handlers.decide;
        if (const std::optional<NavigationBlock> block = decide(tab.url)) {
            // The block page reports the visit when it asks for its document.
            if (m_session->send(ExtensionProtocol::show(tab.id, block->url)))
                m_session->expectTabURL(tab.id, QString());
        }
    }
    m_reviewed = std::move(reviewed);
}

void ExtensionNavigationInterceptor::answerBlockPage(const ExtensionProtocol::BlockPageRequest& request)
{
    // Before the rules in force are known nothing is let go: the page keeps showing the
    // address it stands for.
    if (!m_session || !m_hasRules)
        return;
    const auto decide = m_handlers.decide;
    const std::optional<NavigationBlock> block = decide ? decide(request.url) : std::nullopt;
    if (!block) {
        // The rules changed since the browser held the address: it may load.
        m_session->send(ExtensionProtocol::release(request.request));
        return;
    }
    m_session->send(
        ExtensionProtocol::page(request.request, BlockPage::document(block->url, block->matchedDomain)));
    if (request.record && m_handlers.blocked) {
        const auto blocked = m_handlers.blocked;
        blocked(*block);
    }
}
