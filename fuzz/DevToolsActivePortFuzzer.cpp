#include "FuzzCheck.h"
#include "Platform/linux/DevToolsActivePort.h"

#include <cstdint>

// A port file written by anyone who can write the browser's profile: whatever is accepted is a
// usable port and a path safe to put into a request line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<DevToolsEndpoint> endpoint = DevToolsActivePort::parse(bytes);
    if (!endpoint)
        return 0;
    fuzzRequire(endpoint->port != 0, "port 0 accepted", bytes);
    fuzzRequire(endpoint->browserPath.isEmpty() || DevToolsActivePort::isBrowserPath(endpoint->browserPath),
                "a path that is not a browser path accepted", bytes);
    for (const QChar c : endpoint->browserPath)
        fuzzRequire(c.unicode() > 0x20 && c.unicode() < 0x7F, "a path with spaces or controls accepted", bytes);
    return 0;
}
