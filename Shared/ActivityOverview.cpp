/*
 * Summarizes a tally for display. It gives per-day totals for the dayCount days ending today,
 * oldest first, and the names with the most events over the kWeekDays days ending today, with
 * sites and applications ranked together. total and busiestDay derive from the per-day list only.
 */
#include "ActivityOverview.h"

#include "CodePointOrder.h"

#include <QHash>

#include <algorithm>

ActivityOverview ActivityOverview::of(const ActivityTally& tally, QDate today, int dayCount, int topCount)
{
    ActivityOverview overview;
    // e.g. a dayCount of 3 gives today-2, today-1 and today, in that order. A date missing from
    // the tally gets a default DayTally.
    dayCount = std::max(1, dayCount);
    for (int back = dayCount - 1; back >= 0; --back) {
        const QDate date = today.addDays(-back);
        const DayTally day = tally.days.value(date);
        overview.days.append(Day{date, day.siteTotal(), day.applicationTotal()});
    }

    QHash<QString, qint64> sites;
    QHash<QString, qint64> applications;
    // lowerBound finds the first stored day inside the window, and the key test stops at today, so
    // days after today are left out.
    for (auto it = tally.days.lowerBound(today.addDays(-(kWeekDays - 1)));
         it != tally.days.cend() && it.key() <= today; ++it) {
        for (auto site = it->sites.cbegin(); site != it->sites.cend(); ++site)
            sites[site.key()] += site.value();
        for (auto app = it->applications.cbegin(); app != it->applications.cend(); ++app)
            applications[app.key()] += app.value();
    }
    for (auto it = sites.cbegin(); it != sites.cend(); ++it)
        overview.topThisWeek.append(Top{it.key(), false, it.value()});
    for (auto it = applications.cbegin(); it != applications.cend(); ++it)
        overview.topThisWeek.append(Top{it.key(), true, it.value()});
    // Highest count first, with ties ordered by code points of the name. A site and an application
    // with the same name stay separate entries.
    std::sort(overview.topThisWeek.begin(), overview.topThisWeek.end(), [](const Top& a, const Top& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return CodePointOrder::less(a.name, b.name);
    });
    // A negative topCount empties the list.
    if (overview.topThisWeek.size() > topCount)
        overview.topThisWeek.resize(std::max(0, topCount));
    return overview;
}

qint64 ActivityOverview::total() const
{
    qint64 all = 0;
    for (const Day& day : days)
        all += day.sites + day.applications;
    return all;
}

qint64 ActivityOverview::busiestDay() const
{
    qint64 most = 0;
    // Starting at 0 means an empty list gives 0.
    for (const Day& day : days)
        most = std::max(most, day.sites + day.applications);
    return most;
}
