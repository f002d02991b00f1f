#pragma once

#include "Platform/DesktopNotifier.h"

#include <QDBusConnection>

// Desktop notices through the freedesktop notification service (org.freedesktop.Notifications
// on the session bus). The call is sent without waiting for its answer; a missing bus or
// service is logged once and otherwise ignored.
class FreedesktopNotifier : public DesktopNotifier
{
public:
    // The session bus by default.
    explicit FreedesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus());

    void notify(const QString& summary, const QString& body) override;

private:
    QDBusConnection m_connection;
    bool m_reportedMissingBus = false;
};
