/*
 * Fills a buffer of the requested length from getentropy, at most 256 bytes per call, and gives no
 * value as soon as any call fails.
 */
#include "SecureRandom.h"

#include <algorithm>

#include <unistd.h>
#ifdef Q_OS_MACOS
#include <sys/random.h>
#endif

std::optional<QByteArray> SecureRandom::bytes(qsizetype count)
{
    // getentropy hands out at most 256 bytes per call.
    constexpr qsizetype kMaxChunk = 256;
    QByteArray buffer(count, Qt::Uninitialized);
    for (qsizetype filled = 0; filled < count;) {
        // For a count of 600 the calls take 256, 256, then 88 bytes.
        const qsizetype chunk = std::min(kMaxChunk, count - filled);
        if (::getentropy(buffer.data() + filled, size_t(chunk)) != 0)
            return std::nullopt;
        filled += chunk;
    }
    return buffer;
}
