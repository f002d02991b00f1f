#pragma once

#include <QDateTime>

// Where "now" comes from. Injected so that locks, pauses and schedules are tested without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    // The current instant, in UTC with millisecond precision.
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
