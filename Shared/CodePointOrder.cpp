#include "CodePointOrder.h"

#include <algorithm>

namespace {
// Moves surrogates above the rest of the BMP, so that comparing units compares code points.
char32_t orderKey(char16_t unit)
{
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}
} // namespace

bool CodePointOrder::less(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char32_t left = orderKey(a[i].unicode());
        const char32_t right = orderKey(b[i].unicode());
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}
