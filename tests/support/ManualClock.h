/*
 * Holds one instant in UTC, whatever zone it was given in, and returns it unchanged until it is
 * set or advanced by a signed number of seconds or milliseconds.
 */
#pragma once

#include "Shared/Clock.h"

// A clock that moves only when told to.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start) : m_now(start.toUTC()) {}

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& instant) { m_now = instant.toUTC(); }
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void advanceMilliseconds(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};
