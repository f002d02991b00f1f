#include "Engine/URLDiscovery.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool holds, const char* what, const QString& input)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s\ninput: %s\n", what, input.toUtf8().constData());
    std::abort();
}

void check(const QString& text)
{
    if (const auto host = URLDiscovery::hostname(text))
        require(URLDiscovery::isValidHostname(*host), "hostname gave an invalid host", text);
    if (const auto host = URLDiscovery::hostnameCandidate(text))
        require(URLDiscovery::isValidHostname(*host), "hostnameCandidate gave an invalid host", text);

    // Every address the blocker would judge names a valid host, unless it is a page left alone.
    const auto candidate = URLDiscovery::normalizedURLCandidate(text);
    if (!candidate || candidate->startsWith(QStringLiteral("data:text/html")) ||
        *candidate == QStringLiteral("about:blank"))
        return;
    const auto host = URLDiscovery::hostname(*candidate);
    require(host.has_value(), "normalizedURLCandidate gave an address without a host", text);
    require(URLDiscovery::isValidHostname(*host), "normalizedURLCandidate gave an invalid host", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The bytes as UTF-8, and as UTF-16 so that lone surrogates and other code units that
    // UTF-8 decoding would replace reach the rules too.
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, (size / 2) * sizeof(char16_t));
    check(utf16);
    return 0;
}
