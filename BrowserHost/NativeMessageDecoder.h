#pragma once

#include "Shared/Result.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// Cuts the browser's native-messaging stream into messages: each is a 32-bit length in the
// machine's byte order followed by that many bytes of UTF-8 JSON holding one object. Anything
// else (a length over the limit, bytes that are not UTF-8, JSON that is not an object) is an
// error after which the stream cannot be trusted any more.
class NativeMessageDecoder
{
public:
    // What the host accepts from its extension: the largest message it sends is the list of
    // open tabs, far below this.
    static constexpr quint32 kMaxMessageBytes = 4 * 1024 * 1024;

    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    // The next whole message, nothing while one is still incomplete, or the error.
    Result<std::optional<QJsonObject>> next();
    // Bytes of a message begun but not complete: a stream ending here was cut short.
    bool hasPartialMessage() const { return !m_buffer.isEmpty(); }

private:
    QByteArray m_buffer;
};

namespace NativeMessageEncoder {
// The browser refuses a message to the extension over 1 MiB.
constexpr qsizetype kMaxMessageBytes = 1024 * 1024;
// The frame for one message; an error when it exceeds the browser's limit.
Result<QByteArray> encode(const QJsonObject& message);
} // namespace NativeMessageEncoder
