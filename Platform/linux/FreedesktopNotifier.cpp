#include "FreedesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace {
Q_LOGGING_CATEGORY(lcNotifier, "io.tarnwall.Tarnwall.notifier", QtInfoMsg)

constexpr int kExpireAfterMs = 8000;
} // namespace

void FreedesktopNotifier::notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcNotifier).noquote() << QStringLiteral("没有会话总线，通知未显示：") + summary;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Tarnwall") << uint(0) << QStringLiteral("tarnwall") << summary << body
         << QStringList() << QVariantMap() << kExpireAfterMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [summary](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError())
            qCWarning(lcNotifier).noquote()
                << QStringLiteral("通知未显示（%1）：%2").arg(reply.error().message(), summary);
        done->deleteLater();
    });
}
