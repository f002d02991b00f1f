#include "BrowserHost/NativeMessageDecoder.h"
#include "FuzzCheck.h"

#include <QList>

#include <cstdint>

namespace {
// Every message the stream holds before its end or its first error, and whether it erred.
QList<QJsonObject> decode(const QList<QByteArray>& chunks, bool* failed)
{
    NativeMessageDecoder decoder;
    QList<QJsonObject> messages;
    *failed = false;
    for (const QByteArray& chunk : chunks) {
        decoder.append(chunk);
        for (;;) {
            Result<std::optional<QJsonObject>> next = decoder.next();
            if (!next) {
                *failed = true;
                return messages;
            }
            if (!next.value())
                break;
            messages.append(*next.value());
        }
    }
    return messages;
}
} // namespace

// The browser's pipe, as any process able to start the host could fill it: the frames read are
// the same however the bytes arrive, and a message is never made of fewer than its 4-byte length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool failedWhole = false;
    const QList<QJsonObject> whole = decode({bytes}, &failedWhole);
    fuzzRequire(whole.size() * 4 <= bytes.size(), "more messages than the bytes can frame", bytes);

    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += 7)
        pieces.append(bytes.mid(at, 7));
    bool failedInPieces = false;
    const QList<QJsonObject> inPieces = decode(pieces, &failedInPieces);
    fuzzRequire(whole == inPieces && failedWhole == failedInPieces, "the frames depend on how the bytes arrive",
                bytes);

    for (const QJsonObject& message : whole) {
        const auto encoded = NativeMessageEncoder::encode(message);
        fuzzRequire(!encoded || encoded.value().size() <= NativeMessageEncoder::kMaxMessageBytes + 4,
                    "an encoded frame over the browser's limit", bytes);
    }
    return 0;
}
