#include "ModalAnswerer.h"

#include <QApplication>

#include <gtest/gtest.h>

ModalAnswerer::ModalAnswerer(QList<Step> steps) : m_steps(std::move(steps))
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget* window = QApplication::activeModalWidget();
    // A QPointer forgets a closed window, so a new one at the same address still counts.
    if (!window || window == m_current)
        return;
    m_current = window;
    ++m_windowsSeen;
    if (m_steps.isEmpty()) {
        ADD_FAILURE() << "unexpected window " << window->objectName().toStdString();
        window->close();
        return;
    }
    m_steps.takeFirst()(window);
}
