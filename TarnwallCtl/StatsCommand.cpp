/*
 * Runs "tarnwallctl stats". It reads the optional "--days N", loads the activity tally through
 * ActivityTallyStore, and asks ActivityOverview for per-day counts ending today and for the top
 * ten entries. It prints a tab-separated table of dates with site and application counts, then the
 * top list. The exit status is 0, 1 when the tally cannot be loaded, and 2 on wrong usage.
 */
#include "StatsCommand.h"

#include "Shared/ActivityOverview.h"
#include "Shared/ActivityTallyStore.h"
#include "Shared/LogText.h"

namespace {
constexpr int kTopCount = 10;
}

StatsCommand::Sources StatsCommand::Sources::system()
{
    return Sources{ActivityTallyStore::defaultFilePath(), std::make_shared<SystemClock>(), &Calendar::current};
}

StatsCommand::StatsCommand(Sources sources) : m_sources(std::move(sources)) {}

QStringList StatsCommand::usage() const
{
    return {QStringLiteral("tarnwallctl stats [--days N]            blocked attempts per day and the top sites")};
}

int StatsCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    int days = kDefaultDays;
    if (!arguments.isEmpty()) {
        bool ok = false;
        // Only the exact form "--days N" sets `ok`. Any other argument list leaves it false and
        // ends with status 2.
        if (arguments.size() == 2 && arguments.first() == QStringLiteral("--days"))
            days = arguments.at(1).toInt(&ok);
        // N must lie from 1 to kMaxDays (366). For example, "--days 0" or "--days x" is refused.
        if (!ok || days < 1 || days > kMaxDays) {
            err << "tarnwallctl stats: expected \"--days N\" with N from 1 to " << kMaxDays << '\n';
            return 2;
        }
    }
    const ActivityTallyStore store(m_sources.tallyFile, m_sources.calendar);
    const Result<ActivityTally> tally = store.load();
    if (!tally) {
        err << "tarnwallctl stats: " << LogText::escaped(tally.error()) << '\n';
        return 1;
    }
    // "Today" is the clock's current instant converted to the calendar's local date, so the days
    // follow the user's time zone.
    const QDate today = m_sources.calendar().toLocal(m_sources.clock->now()).date();
    const ActivityOverview overview = ActivityOverview::of(tally.value(), today, days, kTopCount);

    out << tr("日期\t\t网站\t应用") << '\n';
    // Each day is printed as an ISO date, its site count and its application count, separated by
    // tabs.
    for (const ActivityOverview::Day& day : overview.days)
        out << day.date.toString(Qt::ISODate) << '\t' << day.sites << '\t' << day.applications << '\n';
    out << '\n' << tr("近 7 天最常尝试") << '\n';
    // An empty top list prints a single placeholder line instead of an empty section.
    if (overview.topThisWeek.isEmpty())
        out << tr("还没有拦截记录") << '\n';
    for (const ActivityOverview::Top& top : overview.topThisWeek)
        out << top.count << '\t' << (top.isApplication ? tr("应用") : tr("网站")) << '\t'
            << LogText::escaped(top.name) << '\n';
    return 0;
}
