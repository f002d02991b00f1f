#pragma once

#include "BlockedSite.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Answers "which rule matches this host first" for a whole rule list with a few hash lookups:
// the host's own name and each of its parent names, instead of asking every rule. Gives the
// same answer as trying DomainMatcher::matches on the rules in order.
class DomainIndex
{
public:
    DomainIndex() = default;
    explicit DomainIndex(const QList<BlockedSite>& rules);

    // The position of the first matching rule in the list the index was built from.
    std::optional<qsizetype> firstMatch(const QString& hostname) const;

private:
    // Domain -> first rule with exactly that domain.
    QHash<QString, qsizetype> m_exact;
    // Domain -> first rule with that domain that also covers subdomains.
    QHash<QString, qsizetype> m_withSubdomains;
};
