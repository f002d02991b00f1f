#include "FuzzCheck.h"
#include "Shared/ConfigurationCodec.h"

#include <cstdint>

// Any bytes: an error or a configuration, never a crash; what decodes encodes to bytes that
// decode to the same configuration.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<BlockConfigurationSnapshot> decoded = ConfigurationCodec::decode(bytes);
    if (!decoded) {
        fuzzRequire(!decoded.error().isEmpty(), "a failure without a reason", bytes);
        return 0;
    }
    const Result<BlockConfigurationSnapshot> again = ConfigurationCodec::decode(ConfigurationCodec::encode(decoded.value()));
    fuzzRequire(again.ok(), "an encoded configuration does not decode", bytes);
    fuzzRequire(again.value() == decoded.value(), "a configuration changed on the way through", bytes);
    return 0;
}
