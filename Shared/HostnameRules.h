#pragma once

#include <QString>

// The one definition of what counts as a host name, shared by the blocker and the normaliser.
namespace HostnameRules {
// ASCII letters, digits, "-" and "." only; at least two non-empty labels of at most 63
// characters that neither start nor end with "-"; at most 253 characters; a last label of at
// least two characters with at least one letter. Leading and trailing dots and case are ignored.
bool isValid(const QString& text);
// The one form in which host names and rule domains are compared, indexed and handed to the
// browsers: case-folded, with every leading and trailing "." removed.
QString canonical(const QString& text);
} // namespace HostnameRules
