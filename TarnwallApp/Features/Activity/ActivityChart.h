#pragma once

#include "Shared/ActivityOverview.h"

#include <QWidget>

// Blocked attempts per day as stacked bars, sites below applications, with a few grid lines
// and the dates under them. Painted here rather than through a chart library: the dates read as
// "5/1" at each month's start and every fifth day, counts in the thousands stay legible, and it
// looks the same offscreen as on a desktop.
class ActivityChart : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityChart(QWidget* parent = nullptr);

    void setDays(QList<ActivityOverview::Day> days);
    const QList<ActivityOverview::Day>& days() const { return m_days; }

    // The top of the scale for the busiest day: 1, 2 or 5 times a power of ten, at least 4.
    static qint64 scaleTop(qint64 busiest);

    QSize sizeHint() const override { return {600, 190}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ActivityOverview::Day> m_days;
};
