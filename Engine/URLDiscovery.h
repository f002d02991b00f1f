#pragma once

#include <QString>

#include <optional>

// The blocker's text rules for addresses: which texts count as an address and which host name
// an address names. Pure functions; no platform service is involved.
namespace URLDiscovery {
// Trimmed, and either an HTML data page, "about:blank", a full address with a valid host, or
// "https://" + the host cut out of a bare host-like text. None for anything else.
std::optional<QString> normalizedURLCandidate(const QString& text);
// The host of an address: the RFC 3986 authority's host when the text has a valid one,
// otherwise whatever hostnameCandidate cuts out. Lower case, outer dots removed.
std::optional<QString> hostname(const QString& urlLike);
// The host of a text without URI parsing: schemes removed, cut at the first "/", "?" and "#",
// a numeric port dropped.
std::optional<QString> hostnameCandidate(const QString& text);
bool isValidHostname(const QString& text);
} // namespace URLDiscovery
