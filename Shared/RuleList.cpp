#include "RuleList.h"

#include "CodePointOrder.h"

#include <QStringList>

#include <algorithm>

QString RuleList::sortedDomains(const QList<BlockedSite>& rules)
{
    QStringList domains;
    domains.reserve(rules.size());
    for (const BlockedSite& rule : rules)
        domains.append(rule.domain);
    std::sort(domains.begin(), domains.end(),
              [](const QString& a, const QString& b) { return CodePointOrder::less(a, b); });
    return domains.join(QStringLiteral(", "));
}

bool RuleList::isSameList(const QList<BlockedSite>& rules, const QList<BlockedSite>& kept)
{
    return rules.size() == kept.size() && rules.constData() == kept.constData();
}
