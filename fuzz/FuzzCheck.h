#pragma once

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

// Stops the run with the input when a property every decoder must keep does not hold.
inline void fuzzRequire(bool holds, const char* what, const QByteArray& input)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s\ninput (%lld bytes): %s\n", what, static_cast<long long>(input.size()),
                 input.toPercentEncoding().constData());
    std::abort();
}
