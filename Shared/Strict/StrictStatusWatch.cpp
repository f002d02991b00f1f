/*
 * Polls the strict-mode service for a status without blocking. start asks once and starts the
 * timer, and each tick calls ask, which opens a socket, sends a Status request once connected and
 * gathers the reply until a whole line arrives. settle then records the result and emits changed
 * only when it differs from the last one. m_socket marks the one request in flight, so the read
 * and error handlers settle each request only once.
 */
#include "StrictStatusWatch.h"

#include <QLocalSocket>

StrictStatusWatch::StrictStatusWatch(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StrictStatusWatch::ask);
}

void StrictStatusWatch::start()
{
    ask();
    m_timer.start();
}

void StrictStatusWatch::ask()
{
    // While an answer is still pending, timer ticks are skipped instead of opening a second
    // connection.
    if (m_socket)
        return;
    m_received.clear();
    auto* socket = new QLocalSocket(this);
    m_socket = socket;
    connect(socket, &QLocalSocket::connected, socket,
            [socket] { socket->write(StrictProtocol::encode(StrictProtocol::Request{})); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        m_received += socket->readAll();
        const qsizetype end = m_received.indexOf('\n');
        // Keeps waiting until a line feed arrives, unless the buffer has already passed the limit;
        // then left(0) hands decodeAnswer an empty line, which fails.
        if (end < 0 && m_received.size() <= StrictProtocol::kMaximumLineBytes)
            return;
        const Result<std::optional<StrictProtocol::Status>> answer =
            StrictProtocol::decodeAnswer(m_received.left(std::max<qsizetype>(end, 0)));
        // Clearing m_socket before abort means an error reported during abort finds a different
        // socket and does not settle a second time.
        m_socket.clear();
        socket->abort();
        socket->deleteLater();
        // A refusal, an invalid answer and a plain ok without a status all count as no status.
        settle(answer && answer.value() ? answer.value() : std::nullopt);
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
        if (m_socket != socket)
            return;
        socket->deleteLater();
        m_socket.clear();
        settle(std::nullopt);
    });
    socket->connectToServer(m_socketPath);
}

void StrictStatusWatch::settle(std::optional<StrictProtocol::Status> status)
{
    m_socket.clear();
    // Only the first answer, or one that differs from the stored status, emits changed.
    if (m_hasAnswered && status == m_status)
        return;
    m_hasAnswered = true;
    m_status = std::move(status);
    Q_EMIT changed();
}
