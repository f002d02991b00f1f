#include "FuzzCheck.h"
#include "Shared/DomainNormalizer.h"
#include "Shared/SiteListText.h"

#include <QSet>

#include <cstdint>

// Any file: every name read is a usable domain, once; an export of them reads back without a
// refusal. (Not necessarily the same names: like "+", reading drops one "www.", so
// "www.www.example" read twice becomes "example".)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SiteListText::Parsed parsed = SiteListText::parse(bytes);
    QList<BlockedSite> sites;
    QSet<QString> seen;
    for (const QString& domain : parsed.domains) {
        fuzzRequire(!DomainNormalizer::normalize(domain).isEmpty(), "a name that is no domain", bytes);
        fuzzRequire(!seen.contains(domain), "a name read twice", bytes);
        seen.insert(domain);
        sites.append(BlockedSite{QUuid(), domain, true, QDateTime()});
    }
    for (const SiteListText::Refusal& refusal : parsed.refusals)
        fuzzRequire(!refusal.reason.isEmpty() && refusal.lineNumber >= 1, "a refusal without a reason", bytes);
    const SiteListText::Parsed back = SiteListText::parse(SiteListText::format(sites));
    fuzzRequire(back.refusals.isEmpty() && back.domains.size() <= parsed.domains.size(),
                "an export does not read back", bytes);
    return 0;
}
