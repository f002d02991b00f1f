#pragma once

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

    explicit NotificationService(const QElapsedTimer& clock) : m_clock(clock) {}

    QList<Notice> notices;

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString& summary,
                             const QString& body, const QStringList&, const QVariantMap&, int)
    {
        notices.append({summary, body, m_clock.elapsed()});
        return uint(notices.size());
    }

private:
    const QElapsedTimer& m_clock;
};
