/*
 * Formats a sorted, capped list of domains for log lines, and tells whether two rule lists share
 * one storage in constant time.
 */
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
    const qsizetype listed = std::min(domains.size(), kMaxListedDomains);
    // Only the first `listed` entries are put in order, so 100,000 rules with 50 listed cost about
    // n·log 50 comparisons instead of a full sort.
    std::partial_sort(domains.begin(), domains.begin() + listed, domains.end(),
                      [](const QString& a, const QString& b) { return CodePointOrder::less(a, b); });
    domains.resize(listed);
    QString text = domains.join(QStringLiteral(", "));
    if (rules.size() > listed)
        text += QStringLiteral(", … ") + QString::number(rules.size() - listed) + QStringLiteral(" more");
    return text;
}

bool RuleList::isSameList(const QList<BlockedSite>& rules, const QList<BlockedSite>& kept)
{
    // Compares only the data pointer and the size, so two lists with equal rules in separate
    // storage count as different.
    return rules.size() == kept.size() && rules.constData() == kept.constData();
}
