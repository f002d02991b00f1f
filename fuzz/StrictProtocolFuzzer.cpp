#include "FuzzCheck.h"
#include "Shared/Strict/StrictLineDecoder.h"
#include "Shared/Strict/StrictProtocol.h"

#include "Shared/HostnameRules.h"

#include <QList>

#include <cstdint>

namespace {
// Every request the stream holds before its end or its first error, and whether it erred: what
// the service would act on before it closes the connection.
QList<StrictProtocol::Request> decode(const QList<QByteArray>& chunks, bool* failed)
{
    StrictLineDecoder lines;
    QList<StrictProtocol::Request> requests;
    *failed = false;
    for (const QByteArray& chunk : chunks) {
        lines.append(chunk);
        for (;;) {
            Result<std::optional<QByteArray>> line = lines.next();
            if (!line) {
                *failed = true;
                return requests;
            }
            if (!line.value())
                break;
            Result<StrictProtocol::Request> request = StrictProtocol::decode(*line.value());
            if (!request) {
                *failed = true;
                return requests;
            }
            requests.append(std::move(request).value());
        }
    }
    return requests;
}
} // namespace

// Any local user can write to the service's socket, which runs as root: whatever arrives, the
// requests read do not depend on how the bytes were cut, each request decoded is one the
// encoder writes the same way, and no host outside the canonical form gets through.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool failedWhole = false;
    const QList<StrictProtocol::Request> whole = decode({bytes}, &failedWhole);

    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += 5)
        pieces.append(bytes.mid(at, 5));
    bool failedInPieces = false;
    const QList<StrictProtocol::Request> inPieces = decode(pieces, &failedInPieces);
    fuzzRequire(whole == inPieces && failedWhole == failedInPieces, "the requests depend on how the bytes arrive",
                bytes);

    for (const StrictProtocol::Request& request : whole) {
        fuzzRequire(request.key.isEmpty() || StrictProtocol::isValidKey(request.key), "a key outside its form", bytes);
        for (const BlockedSite& site : request.sites)
            fuzzRequire(HostnameRules::isValid(site.domain) && HostnameRules::canonical(site.domain) == site.domain,
                        "a host outside the canonical form", bytes);
        QByteArray again = StrictProtocol::encode(request);
        again.chop(1);
        const Result<StrictProtocol::Request> reread = StrictProtocol::decode(again);
        fuzzRequire(reread.ok() && reread.value() == request, "a request that does not survive its encoding", bytes);
    }
    return 0;
}
