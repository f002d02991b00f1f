#pragma once

#include <QString>

namespace DomainNormalizer {
// Turns what the user typed (a bare host or a whole address) into a domain: scheme, user,
// port, path, query and fragment dropped; lower case; one leading "*." and one leading "www."
// dropped; internationalised names in their ASCII form. Empty when no valid host name remains.
QString normalize(const QString& input);
} // namespace DomainNormalizer
