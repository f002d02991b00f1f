#pragma once

#include "Shared/BlockedSite.h"
#include "Shared/DomainIndex.h"

#include <QList>
#include <QString>

// The rules the engine last received, with what it derives from them: the sorted summary and
// the lookup index. Both are rebuilt only when the rules provider hands over a different list,
// so a tick costs the same with ten rules or 100,000.
class RuleSet
{
public:
    // Takes the provider's list; true when it is a different list and the derived values were
    // rebuilt.
    bool update(const QList<BlockedSite>& rules);

    const QList<BlockedSite>& rules() const { return m_rules; }
    // The domains in code-point order, joined with ", ".
    const QString& summary() const { return m_summary; }
    // The first rule, in the provider's order, that covers the host.
    const BlockedSite* firstMatch(const QString& hostname) const;

private:
    QList<BlockedSite> m_rules;
    QString m_summary;
    DomainIndex m_index;
};
