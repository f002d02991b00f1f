#pragma once

#include "BlockedSite.h"

#include <QList>
#include <QString>

// Helpers for lists of rules that may hold 100,000 entries: work derived from a list is done
// once per list, not once per look.
namespace RuleList {
// Log lines name at most this many rules.
inline constexpr qsizetype kMaxListedDomains = 50;
// The domains in plain code-point order, duplicates kept, joined with ", ". A longer list shows
// its first kMaxListedDomains and then how many more there are ("…, … 99950 more"), so that a
// line stays short whatever the size of the list.
QString sortedDomains(const QList<BlockedSite>& rules);
// True when both share one storage, so that they hold the same rules. Holding on to `kept`
// keeps its storage alive, so a new list can never reuse the address.
bool isSameList(const QList<BlockedSite>& rules, const QList<BlockedSite>& kept);
} // namespace RuleList
