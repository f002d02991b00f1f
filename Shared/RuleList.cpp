#include "RuleList.h"

#include <QStringList>

#include <algorithm>

QString RuleList::sortedDomains(const QList<BlockedSite>& rules)
{
    QStringList domains;
    domains.reserve(rules.size());
    for (const BlockedSite& rule : rules)
        domains.append(rule.domain);
    std::sort(domains.begin(), domains.end());
    return domains.join(QStringLiteral(", "));
}

bool RuleList::isSameList(const QList<BlockedSite>& rules, const QList<BlockedSite>& kept)
{
    return rules.size() == kept.size() && rules.constData() == kept.constData();
}
