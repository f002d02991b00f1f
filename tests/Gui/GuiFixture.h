#pragma once

#include "tests/support/ModalAnswerer.h"

#include "TarnwallApp/App/PasswordStore.h"
#include "tests/ViewModels/ModelFixture.h"
#include "tests/support/InMemoryUserDefaults.h"
#include "tests/support/ScriptedPasswordPrompt.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// The model fixture (manual clock at 10:00 on a Monday, UTC+8) with the application's user
// defaults in memory, a password store over them and a password prompt answered in advance.
class GuiTest : public ModelTest
{
public:
    // Runs the tasks the views posted, and what those posted in turn.
    static void settle();
    // A click as the user makes it, then the tasks it started.
    static void click(QWidget* widget);

    // A mouse event at a point between pixels, as a trackpad gives.
    static void sendMouse(QWidget* widget, QEvent::Type type, QPointF point, Qt::MouseButtons buttons);

    template <typename T = QWidget> static T* find(const QObject* root, const char* objectName)
    {
        T* child = root->findChild<T*>(QString::fromLatin1(objectName));
        EXPECT_NE(child, nullptr) << "no " << objectName;
        return child;
    }

protected:
    GuiTest() : passwordStore(defaults) {}

    // Moves the clock and lets the model's clock fire once.
    void tick(qint64 seconds);
    void tickMilliseconds(qint64 ms);

    InMemoryUserDefaults defaults;
    PasswordStore passwordStore;
    ScriptedPasswordPrompt prompt;
};

// A daily window on every weekday.
inline ScheduleWindow dailyWindow(const char* title, int startMinute, int endMinute, bool isEnabled = true)
{
    return ScheduleWindow{QUuid::createUuid(),
                          QUuid::createUuid(),
                          QString::fromUtf8(title),
                          startMinute,
                          endMinute,
                          WeekdaySet::all(),
                          isEnabled};
}
