/*
 * Sets QT_NO_GLIB around the creation of the application object only when it is unset, and removes
 * it afterwards only if this code set it.
 */
#include "PlainEventLoop.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
constexpr char kVariable[] = "QT_NO_GLIB";
} // namespace

bool PlainEventLoop::request()
{
    if (qEnvironmentVariableIsSet(kVariable))
        return false;
    qputenv(kVariable, QByteArrayLiteral("1"));
    return true;
}

void PlainEventLoop::settle(bool requested)
{
    if (requested)
        qunsetenv(kVariable);
}
