/*
 * Test helpers that run posted work, move the manual clock with one model tick, and send clicks or
 * fractional-position mouse events to widgets.
 */
#include "GuiFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

void GuiTest::settle()
{
    // Handling posted events can post more, so three rounds are run. Chains deeper than that are
    // left queued.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void GuiTest::tick(qint64 seconds)
{
    // The model re-evaluates only when clockTick is called, so the clock is moved first and the
    // tick follows.
    clock->advanceSeconds(seconds);
    model->clockTick();
    settle();
}

void GuiTest::tickMilliseconds(qint64 ms)
{
    clock->advanceMilliseconds(ms);
    model->clockTick();
    settle();
}

void GuiTest::click(QWidget* widget)
{
    // If the widget is null, the ASSERT returns from this helper only.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settle();
}

void GuiTest::sendMouse(QWidget* widget, QEvent::Type type, QPointF point, Qt::MouseButtons buttons)
{
    // Moves carry NoButton as the event's button, as Qt expects. Presses and releases carry the
    // left button. buttons is the held state, so a release passes NoButton.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

