/*
 * Sends one request to the strict-mode service over a local socket and blocks until its single
 * answer line arrives or the time runs out. exchange connects, writes the encoded request and
 * feeds incoming bytes to a StrictLineDecoder until a whole line is ready, which
 * StrictProtocol::decodeAnswer then turns into the result. status() is exchange with a default
 * Request, whose type is Status.
 */
#include "StrictClient.h"

#include "StrictLineDecoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

StrictClient::StrictClient(QString socketPath, int timeoutMs)
    : m_socketPath(std::move(socketPath)), m_timeoutMs(timeoutMs)
{}

Result<std::optional<StrictProtocol::Status>> StrictClient::exchange(const StrictProtocol::Request& request) const
{
    using Answer = Result<std::optional<StrictProtocol::Status>>;
    // The deadline starts before connecting, so the time spent connecting comes out of what is
    // left for writing and reading.
    const QDeadlineTimer deadline(m_timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(m_timeoutMs))
        return Answer::failure(
            QCoreApplication::translate("StrictClient", "严格模式服务未运行（%1）").arg(socket.errorString()),
            FailureKind::NotFound);
    socket.write(StrictProtocol::encode(request));
    StrictLineDecoder lines;
    for (;;) {
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime())))
            ;
        // readAll may return nothing, and then next() simply reports no line yet.
        lines.append(socket.readAll());
        Result<std::optional<QByteArray>> line = lines.next();
        if (!line)
            return Answer::failure(line.error());
        if (line.value())
            return StrictProtocol::decodeAnswer(*line.value());
        // Ends the loop when the time is up or the socket stops delivering, for example because
        // the service closed it.
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return Answer::failure(QCoreApplication::translate("StrictClient", "严格模式服务没有回答"));
    }
}

Result<StrictProtocol::Status> StrictClient::status() const
{
    Result<std::optional<StrictProtocol::Status>> answer = exchange(StrictProtocol::Request{});
    if (!answer)
        return Result<StrictProtocol::Status>::failure(answer.error(), answer.failureKind());
    // A plain success without a status counts as an invalid answer here.
    if (!answer.value())
        return Result<StrictProtocol::Status>::failure(
            QCoreApplication::translate("StrictClient", "严格模式服务的回答无效"));
    return *std::move(answer).value();
}
