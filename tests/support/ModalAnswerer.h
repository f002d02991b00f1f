#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal windows as they open, one step per window, while a modal loop runs. A window
// nobody expected fails the test and is closed, so that a wrong script never hangs the suite.
class ModalAnswerer : public QObject
{
public:
    using Step = std::function<void(QWidget* window)>;

    explicit ModalAnswerer(QList<Step> steps);
    int windowsSeen() const { return m_windowsSeen; }
    qsizetype stepsLeft() const { return m_steps.size(); }

private:
    void poll();

    QList<Step> m_steps;
    QPointer<QWidget> m_current;
    QTimer m_timer;
    int m_windowsSeen = 0;
};
