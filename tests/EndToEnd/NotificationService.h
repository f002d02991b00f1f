/*
 * Records each desktop notification the agent sends: registerOn takes the bus name and exports the
 * Notify slot at the standard freedesktop path, each notice is stamped from a timer the caller
 * owns, and unregisterFrom frees the name for the next test.
 */
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification service on the test's own session bus.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString summary;
        QString body;
        qint64 atMs;
    };

    // Only a reference is kept, so the timer must outlive the service and be started before
    // notices arrive.
    explicit NotificationService(const QElapsedTimer& clock) : m_clock(clock) {}

    QList<Notice> notices;

    // Takes the service's name on the bus; false when another holds it.
    bool registerOn(QDBusConnection bus)
    {
        return bus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
               bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportScriptableSlots);
    }
    static void unregisterFrom(QDBusConnection bus)
    {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }

public Q_SLOTS:
    // The unnamed parameters follow the freedesktop signature and are ignored; only summary and
    // body are kept.
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
                             const QString& body, const QStringList&, const QVariantMap&, int)
    {
        notices.append({summary, body, m_clock.elapsed()});
        // The reply id is the notice's position counted from one, so the first notice gets 1.
        return uint(notices.size());
    }

private:
    const QElapsedTimer& m_clock;
};
