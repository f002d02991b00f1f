#pragma once

#include <QDate>
#include <QMap>
#include <QString>

// How often blocking acted on one local calendar day: per site rule (its domain) and per
// application (its name), the number of blocked pages and closings.
struct DayTally
{
    QMap<QString, qint64> sites;
    QMap<QString, qint64> applications;

    qint64 siteTotal() const;
    qint64 applicationTotal() const;
    bool isEmpty() const { return sites.isEmpty() && applications.isEmpty(); }

    friend bool operator==(const DayTally&, const DayTally&) = default;
};

// The daily counts that outlast the bounded activity log, one entry per day with anything.
struct ActivityTally
{
    QMap<QDate, DayTally> days;

    // Adds every count of `other` to this one.
    void add(const ActivityTally& other);
    // Drops the days before `first`.
    void dropBefore(QDate first);
    qint64 total() const;

    friend bool operator==(const ActivityTally&, const ActivityTally&) = default;
};
