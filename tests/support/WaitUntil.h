#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Lets the event loop run until the condition holds or the time is up; whether it held.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
