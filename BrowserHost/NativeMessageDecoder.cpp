/*
 * Frames the native-messaging stream in both directions. next() takes one length-prefixed message
 * off the front of the buffer and checks that it is UTF-8 JSON holding an object. encode() writes
 * the same framing for outgoing objects.
 */
#include "NativeMessageDecoder.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

#include <cstring>

namespace {
constexpr qsizetype kLengthBytes = sizeof(quint32);
}

Result<std::optional<QJsonObject>> NativeMessageDecoder::next()
{
    using Outcome = Result<std::optional<QJsonObject>>;
    if (m_buffer.size() < kLengthBytes)
        return Outcome(std::nullopt);
    quint32 length = 0;
    // memcpy reads the prefix in the machine's byte order without an unaligned access.
    std::memcpy(&length, m_buffer.constData(), kLengthBytes);
    // The limit is checked before waiting for the body, so a huge length fails at once instead of
    // buffering bytes up to it.
    if (length > kMaxMessageBytes) {
        return Outcome::failure(QStringLiteral("a message of %1 bytes is over the limit of %2")
                                    .arg(length)
                                    .arg(kMaxMessageBytes));
    }
    if (m_buffer.size() < kLengthBytes + qsizetype(length))
        return Outcome(std::nullopt);
    const QByteArray body = m_buffer.mid(kLengthBytes, length);
    // The frame is removed before decoding, so a bad body is reported once and the bytes after it
    // stay in the buffer.
    m_buffer.remove(0, kLengthBytes + length);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return Outcome::failure(QStringLiteral("a message is not UTF-8"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return Outcome::failure(QStringLiteral("a message is not JSON: ") + error.errorString());
    if (!document.isObject())
        return Outcome::failure(QStringLiteral("a message is not a JSON object"));
    return Outcome(document.object());
}

Result<QByteArray> NativeMessageEncoder::encode(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (body.size() > kMaxMessageBytes) {
        return Result<QByteArray>::failure(
            QStringLiteral("a message of %1 bytes is over the browser's limit").arg(body.size()));
    }
    const quint32 length = quint32(body.size());
    QByteArray frame(kLengthBytes, Qt::Uninitialized);
    std::memcpy(frame.data(), &length, kLengthBytes);
    return Result<QByteArray>(frame + body);
}
