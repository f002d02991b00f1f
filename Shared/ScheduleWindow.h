#pragma once

#include "WeekdaySet.h"

#include <QString>
#include <QUuid>

// A daily lock window: [start, end) in local time on each of its weekdays, the weekday being the
// day on which the span starts. An end before the start runs past midnight; start equal to end
// covers 24 hours.
struct ScheduleWindow
{
    QUuid id;
    QUuid presetID;
    QString title;
    int startMinuteOfDay = 0;
    int endMinuteOfDay = 0;
    WeekdaySet weekdays;
    bool isEnabled = true;

    friend bool operator==(const ScheduleWindow&, const ScheduleWindow&) = default;
};
