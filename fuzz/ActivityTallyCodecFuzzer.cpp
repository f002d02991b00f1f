/*
 * Feeds arbitrary bytes to the activity tally decoder. Every failure must carry a reason, and
 * every decoded tally must encode and decode back unchanged, or fuzzRequire aborts with the input.
 */
#include "FuzzCheck.h"
#include "Shared/ActivityTallyCodec.h"

#include <cstdint>

// Any bytes: an error or a tally; what decodes survives encoding unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<ActivityTally> decoded = ActivityTallyCodec::decode(bytes);
    if (!decoded) {
        fuzzRequire(!decoded.error().isEmpty(), "a failure without a reason", bytes);
        return 0;
    }
    // Equality here is ActivityTally's ==, so only what it compares is checked.
    const Result<ActivityTally> again = ActivityTallyCodec::decode(ActivityTallyCodec::encode(decoded.value()));
    fuzzRequire(again.ok(), "an encoded tally does not decode", bytes);
    fuzzRequire(again.value() == decoded.value(), "a tally changed on the way through", bytes);
    return 0;
}
