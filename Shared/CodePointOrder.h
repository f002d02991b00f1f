#pragma once

#include <QStringView>

namespace CodePointOrder {
// Ascending by Unicode code point, without locale collation. QString's own operator< compares
// UTF-16 code units, which puts characters beyond the BMP before U+E000..U+FFFF.
bool less(QStringView a, QStringView b);
} // namespace CodePointOrder
