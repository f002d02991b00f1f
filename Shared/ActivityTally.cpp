/*
 * Merges and totals ActivityTally counts with saturating addition, so merging waiting counts into
 * a stored year of days stops at the qint64 maximum instead of wrapping.
 */
#include "ActivityTally.h"

#include <limits>
#include <numeric>

namespace {
// Counts never wrap, whatever a file or a long run adds up to.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Comparing a with kMax - b means the sum is never formed when it would pass the maximum: with
    // kMax 100, 90 + 20 gives 100.
    return a > kMax - b ? kMax : a + b;
}

qint64 sum(const QMap<QString, qint64>& counts)
{
    return std::accumulate(counts.cbegin(), counts.cend(), qint64(0), saturatingAdd);
}

void addCounts(QMap<QString, qint64>& into, const QMap<QString, qint64>& from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into[it.key()] = saturatingAdd(into.value(it.key()), it.value());
}
} // namespace

qint64 DayTally::siteTotal() const
{
    return sum(sites);
}

qint64 DayTally::applicationTotal() const
{
    return sum(applications);
}

void ActivityTally::add(const ActivityTally& other)
{
    for (auto it = other.days.cbegin(); it != other.days.cend(); ++it) {
        DayTally& day = days[it.key()];
        addCounts(day.sites, it.value().sites);
        addCounts(day.applications, it.value().applications);
    }
}

void ActivityTally::dropBefore(QDate first)
{
    // lowerBound returns the first day not before `first`, so `first` itself is kept; QMap keeps
    // the days in date order.
    days.erase(days.begin(), days.lowerBound(first));
}

qint64 ActivityTally::total() const
{
    qint64 all = 0;
    for (const DayTally& day : days)
        all = saturatingAdd(all, saturatingAdd(day.siteTotal(), day.applicationTotal()));
    return all;
}
