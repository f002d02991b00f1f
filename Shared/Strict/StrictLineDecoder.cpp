/*
 * Buffers a connection's bytes and hands back complete lines one by one, refusing any line that
 * grows past the protocol's limit.
 */
#include "StrictLineDecoder.h"

#include "StrictProtocol.h"

void StrictLineDecoder::append(const QByteArray& bytes)
{
    m_buffer.append(bytes);
}

Result<std::optional<QByteArray>> StrictLineDecoder::next()
{
    // m_scanned skips bytes an earlier call already searched without finding a line feed.
    const qsizetype end = m_buffer.indexOf('\n', m_scanned);
    if (end < 0) {
        m_scanned = m_buffer.size();
        if (m_buffer.size() > StrictProtocol::kMaximumLineBytes)
            return Result<std::optional<QByteArray>>::failure(QStringLiteral("消息过长"));
        return std::optional<QByteArray>();
    }
    // end is the line's length without its feed, so a line of exactly kMaximumLineBytes still
    // passes.
    if (end > StrictProtocol::kMaximumLineBytes)
        return Result<std::optional<QByteArray>>::failure(QStringLiteral("消息过长"));
    QByteArray line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    m_scanned = 0;
    return std::optional<QByteArray>(std::move(line));
}
