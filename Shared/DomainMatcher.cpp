#include "DomainMatcher.h"

namespace {
QStringView withoutTrailingDot(QStringView text)
{
    return text.endsWith(u'.') ? text.chopped(1) : text;
}
} // namespace

bool DomainMatcher::matches(const QString& hostname, const BlockedSite& rule)
{
    const QStringView host = withoutTrailingDot(hostname);
    const QStringView domain = withoutTrailingDot(rule.domain);
    if (domain.isEmpty() || host.isEmpty())
        return false;
    if (host.compare(domain, Qt::CaseInsensitive) == 0)
        return true;
    if (!rule.includesSubdomains || host.size() <= domain.size())
        return false;
    const qsizetype dot = host.size() - domain.size() - 1;
    return host.at(dot) == u'.' && host.sliced(dot + 1).compare(domain, Qt::CaseInsensitive) == 0;
}
