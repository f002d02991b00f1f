#pragma once

#include "Platform/DesktopNotifier.h"

// Notices through the desktop's notification service (org.freedesktop.Notifications on the
// session bus). The call is sent without waiting for the answer; an error answer is logged.
class FreedesktopNotifier : public DesktopNotifier
{
public:
    void notify(const QString& summary, const QString& body) override;
};
