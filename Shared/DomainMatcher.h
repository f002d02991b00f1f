#pragma once

#include "BlockedSite.h"

#include <QString>

namespace DomainMatcher {
// True when the host is the rule's domain or, with includesSubdomains, one of its subdomains.
// Both sides are compared in their canonical form (HostnameRules::canonical); "notexample.com"
// never matches "example.com".
bool matches(const QString& hostname, const BlockedSite& rule);
} // namespace DomainMatcher
