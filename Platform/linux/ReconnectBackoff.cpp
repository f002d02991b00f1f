/*
 * Reconnect waits double after each failure up to the ceiling, and restart at kFirstWait after a
 * connection that lasted long enough.
 */
#include "ReconnectBackoff.h"

#include <algorithm>

std::chrono::milliseconds ReconnectBackoff::failed(qint64 now)
{
    const bool wasHealthy = m_connectedAt >= 0 && now - m_connectedAt >= kHealthyConnection.count();
    m_connectedAt = -1;
    // Waits run 100, 200, 400, 800, 1600, 3200, then 5000.
    m_wait = wasHealthy || m_wait.count() == 0 ? kFirstWait : std::min(m_wait * 2, kLongestWait);
    m_nextTry = now + m_wait.count();
    return m_wait;
}

void ReconnectBackoff::connected(qint64 now)
{
    m_connectedAt = now;
}
