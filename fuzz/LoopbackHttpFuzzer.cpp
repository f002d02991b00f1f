#include "FuzzCheck.h"
#include "Platform/linux/LoopbackHttp.h"

#include <cstdint>

// Whatever a process listening on the browser's port answers: an answer is whole once the
// connection closed, and an accepted body is the bytes after the headers, within the limit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool closed : {false, true}) {
        const LoopbackHttp::Answer answer = LoopbackHttp::parseAnswer(bytes, closed);
        fuzzRequire(!closed || answer.isComplete, "a closed connection left an answer to wait for", bytes);
        if (!answer.isComplete || !answer.problem.isEmpty())
            continue;
        fuzzRequire(answer.body.size() <= LoopbackHttp::kMaxBodySize, "a body over the limit accepted", bytes);
        const qsizetype headerEnd = bytes.indexOf("\r\n\r\n");
        fuzzRequire(headerEnd >= 0 && bytes.mid(headerEnd + 4, answer.body.size()) == answer.body,
                    "a body that is not the bytes after the headers", bytes);
    }
    return 0;
}
