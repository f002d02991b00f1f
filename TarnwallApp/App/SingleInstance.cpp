/*
 * Keeps one running copy per user. claim takes a lock file in the folder and then listens on a
 * local socket beside it. A later launch whose claim fails calls activateRunningInstance, which
 * connects to that socket and sends an activation line. On the listening side, any connection
 * whose data holds that word raises activationRequested.
 */
#include "SingleInstance.h"

#include "TarnwallApp/Widgets/UiLogging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {
const QByteArray kActivateMessage = QByteArrayLiteral("activate\n");
constexpr int kRetryPauseMs = 50;
} // namespace

QString SingleInstance::defaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/tarnwall-") + QString::number(::getuid());
    return folder;
}

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_lockPath(folder + QStringLiteral("/Tarnwall.lock")),
      m_socketPath(folder + QStringLiteral("/Tarnwall.socket"))
{
    QDir().mkpath(folder);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::claim()
{
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose process has ended is stale, however old it is.
    lock->setStaleLockTime(0);
    // A zero timeout returns at once. m_lock is set only on success, so a failed claim holds
    // nothing.
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // A socket left by an instance that crashed would block listening.
    QLocalServer::removeServer(m_socketPath);
    // A failed listen is only logged. The lock is still held, so claim reports true, but later
    // launches cannot activate this one.
    if (!m_server.listen(m_socketPath))
        qCWarning(lcUi).noquote() << QStringLiteral("单实例监听失败：") + m_server.errorString();
    return true;
}

bool SingleInstance::activateRunningInstance(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The running instance may have taken the lock a moment ago and not listen yet.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        // Each wait gets at least 1 ms, so a deadline that is running out never passes 0 or a
        // negative wait.
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(kActivateMessage);
            const bool written =
                socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            return written;
        }
        // A failed connect is retried after a short pause until the deadline expires.
        QThread::msleep(kRetryPauseMs);
    }
    return false;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // trimmed drops the newline, so the data one read returns only has to contain the bare
            // word somewhere.
            if (socket->readAll().contains(kActivateMessage.trimmed()))
                Q_EMIT activationRequested();
        });
    }
}
