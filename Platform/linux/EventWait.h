#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <functional>

// Lets the calling thread's event loop run until a condition holds or a deadline passes, so a
// synchronous caller can wait for socket traffic. User input is held back meanwhile, and waits
// do not nest: a wait started while another runs on the thread fails at once, so nothing the
// loop delivers can start a second exchange in the middle of the first.
class EventWait : public QObject
{
    Q_OBJECT

public:
    explicit EventWait(std::function<bool()> isDone);

    // True once the condition holds; false at the deadline or when another wait is running.
    bool wait(const QDeadlineTimer& deadline);
    // Connect the signals that can change the condition to this.
    void wake();

    static bool isWaiting();

private:
    std::function<bool()> m_isDone;
    class QEventLoop* m_loop = nullptr;
};
