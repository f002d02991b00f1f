/*
 * Runs a nested event loop that holds back user input until a condition holds or a deadline
 * passes. A thread-local counter refuses nested waits, and wake() quits the loop early once the
 * condition is true.
 */
#include "EventWait.h"

#include <QEventLoop>
#include <QTimer>

namespace {
thread_local int t_waits = 0;
}

EventWait::EventWait(std::function<bool()> isDone) : m_isDone(std::move(isDone)) {}

bool EventWait::isWaiting()
{
    return t_waits > 0;
}

bool EventWait::wait(const QDeadlineTimer& deadline)
{
    if (m_isDone())
        return true;
    if (t_waits > 0 || deadline.hasExpired())
        return false;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::chrono::milliseconds(deadline.remainingTime()));

    m_loop = &loop;
    ++t_waits;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --t_waits;
    m_loop = nullptr;
    // Checked again: the timer may have quit the loop before the condition held.
    return m_isDone();
}

void EventWait::wake()
{
    if (m_loop && m_isDone())
        m_loop->quit();
}
