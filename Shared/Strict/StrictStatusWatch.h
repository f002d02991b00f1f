#pragma once

#include "StrictProtocol.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QLocalSocket;

// Asks the strict-mode service for this user's state every few seconds, for the window and the
// tray, without ever waiting: one asynchronous request at a time.
class StrictStatusWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 5000;

    explicit StrictStatusWatch(QString socketPath, QObject* parent = nullptr);

    void start();
    // None while the service does not answer (not installed or not running).
    const std::optional<StrictProtocol::Status>& status() const { return m_status; }

Q_SIGNALS:
    void changed();

private:
    void ask();
    void settle(std::optional<StrictProtocol::Status> status);

    QString m_socketPath;
    QTimer m_timer;
    QPointer<QLocalSocket> m_socket;
    QByteArray m_received;
    std::optional<StrictProtocol::Status> m_status;
    bool m_hasAnswered = false;
};
