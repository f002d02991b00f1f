/*
 * Feeds arbitrary bytes to the activity log decoder. Every failure must carry a reason, and every
 * decoded list must encode and decode back to an equal list. fuzzRequire aborts on the first
 * broken rule.
 */
#include "FuzzCheck.h"
#include "Shared/ActivityLogCodec.h"

#include <cstdint>

// Any bytes: an error or a list of entries; what decodes survives encoding unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<QList<BlockActivity>> decoded = ActivityLogCodec::decode(bytes);
    if (!decoded) {
        fuzzRequire(!decoded.error().isEmpty(), "a failure without a reason", bytes);
        return 0;
    }
    // The comparison uses ==, so whatever BlockActivity equality checks must survive encoding.
    const Result<QList<BlockActivity>> again = ActivityLogCodec::decode(ActivityLogCodec::encode(decoded.value()));
    fuzzRequire(again.ok(), "an encoded log does not decode", bytes);
    fuzzRequire(again.value() == decoded.value(), "a log changed on the way through", bytes);
    return 0;
}
