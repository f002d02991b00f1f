/*
 * Keeps the last rule list together with its summary and index, rebuilding both only when a
 * different list arrives.
 */
#include "RuleSet.h"

#include "Shared/RuleList.h"

bool RuleSet::update(const QList<BlockedSite>& rules)
{
    if (RuleList::isSameList(rules, m_rules))
        return false;
    m_rules = rules;
    m_summary = RuleList::sortedDomains(rules);
    m_index = DomainIndex(rules);
    return true;
}

const BlockedSite* RuleSet::firstMatch(const QString& hostname) const
{
    const std::optional<qsizetype> position = m_index.firstMatch(hostname);
    // The index answers with a position into m_rules, so update must rebuild it whenever m_rules
    // changes or positions would point at the wrong rule.
    return position ? &m_rules.at(*position) : nullptr;
}
