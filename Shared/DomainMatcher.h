#pragma once

#include "BlockedSite.h"

#include <QString>

namespace DomainMatcher {
// True when the host is the rule's domain or, with includesSubdomains, one of its subdomains.
// Case-insensitive; a trailing dot on either side is ignored; "notexample.com" never matches
// "example.com".
bool matches(const QString& hostname, const BlockedSite& rule);
} // namespace DomainMatcher
