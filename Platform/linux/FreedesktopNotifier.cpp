/*
 * Shows desktop notifications by calling the freedesktop Notifications service over D-Bus without
 * waiting, and logs a warning when a call fails. Without a connected bus it logs the first dropped
 * notification and drops later ones silently.
 */
#include "FreedesktopNotifier.h"

#include "NotifierLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace {
// Long enough to read two lines.
constexpr int kShownForMs = 10'000;
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection connection) : m_connection(std::move(connection)) {}

void FreedesktopNotifier::notify(const QString& summary, const QString& body)
{
    if (!m_connection.isConnected()) {
        if (!m_reportedMissingBus)
            qCWarning(lcNotifier).noquote() << QStringLiteral("没有会话总线，无法显示桌面通知：") + summary;
        m_reportedMissingBus = true;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // Urgency 2 is critical in the notification specification, and the value must go as a byte,
    // hence uchar.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(2));
    // The Notify arguments in order are application name, replaced id 0 for a new notification,
    // icon name, summary, body, no actions, hints and the expiry timeout in milliseconds.
    call << QStringLiteral("Tarnwall") << quint32(0) << QStringLiteral("dialog-warning") << summary << body
         << QStringList() << hints << qint32(kShownForMs);

    // The watcher deletes itself once the call finishes. The summary is captured by value, so the
    // log can name the notification after notify has returned.
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [summary](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             qCWarning(lcNotifier).noquote() << QStringLiteral("桌面通知未能显示（") +
                                                                    finished->error().message() +
                                                                    QStringLiteral("）：") + summary;
                         finished->deleteLater();
                     });
}
