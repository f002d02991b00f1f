/*
 * Builds two hash maps from a rule list once, then answers each lookup by probing the host and its
 * parent names. The constructor and firstMatch both pass names through HostnameRules::canonical,
 * so the keys and the probes are in the same form.
 */
#include "DomainIndex.h"

#include "HostnameRules.h"

DomainIndex::DomainIndex(const QList<BlockedSite>& rules)
{
    m_exact.reserve(rules.size());
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const QString domain = HostnameRules::canonical(rules.at(i).domain);
        // A rule whose domain is empty after canonicalisation can never match, so it is not
        // indexed.
        if (domain.isEmpty())
            continue;
        // Earlier rules win: only the first position per domain is kept.
        if (!m_exact.contains(domain))
            m_exact.insert(domain, i);
        if (rules.at(i).includesSubdomains && !m_withSubdomains.contains(domain))
            m_withSubdomains.insert(domain, i);
    }
}

std::optional<qsizetype> DomainIndex::firstMatch(const QString& hostname) const
{
    const QString host = HostnameRules::canonical(hostname);
    if (host.isEmpty())
        return std::nullopt;

    // The lowest rule position among all hits wins. With rules [0: "example.com" with subdomains,
    // 1: "a.example.com"], the host "a.example.com" hits 1 exactly and 0 through its parent, so
    // the answer is 0.
    std::optional<qsizetype> best;
    const auto consider = [&best](const QHash<QString, qsizetype>& map, QStringView name) {
        const auto it = map.constFind(name.toString());
        if (it != map.constEnd() && (!best || *it < *best))
            best = *it;
    };
    consider(m_exact, host);
    // Every name after a dot is a parent the host is a subdomain of.
    for (qsizetype dot = host.indexOf(u'.'); dot >= 0; dot = host.indexOf(u'.', dot + 1)) {
        const QStringView parent = QStringView(host).sliced(dot + 1);
        if (!parent.isEmpty())
            consider(m_withSubdomains, parent);
    }
    return best;
}
