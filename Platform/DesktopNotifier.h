// Platform/DesktopNotifier.h — port
#pragma once
#include <QString>
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    // Shows a short notice on the desktop. Never blocks; a missing notification service is logged, not fatal.
    virtual void notify(const QString &summary, const QString &body) = 0;
};
