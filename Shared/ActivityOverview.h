#pragma once

#include "ActivityTally.h"

#include <QDate>
#include <QList>
#include <QString>

// What the activity view and "tarnwallctl stats" show from the tally: the counts of the last
// days up to today, and the names tried most over the last week.
struct ActivityOverview
{
    struct Day
    {
        QDate date;
        qint64 sites = 0;
        qint64 applications = 0;
    };
    struct Top
    {
        QString name;
        bool isApplication = false;
        qint64 count = 0;
        friend bool operator==(const Top&, const Top&) = default;
    };

    static constexpr int kWeekDays = 7;

    // `dayCount` days ending with `today`, oldest first (days without counts included), and at
    // most `topCount` names of the last seven days, most tried first (ties by name).
    static ActivityOverview of(const ActivityTally& tally, QDate today, int dayCount, int topCount);

    QList<Day> days;
    QList<Top> topThisWeek;

    qint64 total() const;
    qint64 busiestDay() const;
};
