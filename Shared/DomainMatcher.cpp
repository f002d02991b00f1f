/*
 * Tests one host against one rule, either by exact equality or by a suffix match that must start
 * at a label boundary.
 */
#include "DomainMatcher.h"

#include "HostnameRules.h"

bool DomainMatcher::matches(const QString& hostname, const BlockedSite& rule)
{
    const QString host = HostnameRules::canonical(hostname);
    const QString domain = HostnameRules::canonical(rule.domain);
    if (domain.isEmpty() || host.isEmpty())
        return false;
    if (host == domain)
        return true;
    if (!rule.includesSubdomains || host.size() <= domain.size())
        return false;
    // This is the index just before the domain suffix. For "a.example.com" (13) and "example.com"
    // (11) it is 1, a dot; for "notexample.com" it is 2, a "t", so that host does not match.
    const qsizetype dot = host.size() - domain.size() - 1;
    return host.at(dot) == u'.' && QStringView(host).sliced(dot + 1) == domain;
}
