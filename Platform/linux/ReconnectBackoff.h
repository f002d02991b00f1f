#pragma once

#include <QtGlobal>

#include <chrono>

// How long a browser connection waits before it is tried again. The wait doubles with each
// failure in a row, up to a ceiling, so an endpoint that refuses or drops every connection costs
// a few attempts a minute instead of hundreds a second; a connection that stayed up a healthy
// while starts the count afresh. Times are milliseconds on any steady clock.
class ReconnectBackoff
{
public:
    static constexpr std::chrono::milliseconds kFirstWait{100};
    static constexpr std::chrono::milliseconds kLongestWait{5000};
    static constexpr std::chrono::milliseconds kHealthyConnection{60000};

    // An attempt failed, or an open connection ended, at `now`: the wait before the next one.
    std::chrono::milliseconds failed(qint64 now);
    // A connection opened at `now`.
    void connected(qint64 now);
    // Whether an attempt may start at `now`.
    bool mayTry(qint64 now) const { return now >= m_nextTry; }
    qint64 nextTry() const { return m_nextTry; }

private:
    std::chrono::milliseconds m_wait{0};
    qint64 m_nextTry = 0;
    // When the connection that is open now opened; -1 when none is.
    qint64 m_connectedAt = -1;
};
