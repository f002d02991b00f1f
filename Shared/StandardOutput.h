#pragma once

#include <QByteArray>

namespace StandardOutput {
// One unbuffered write of the whole line, so that lines from several threads or from a
// restarted process never interleave.
void write(const QByteArray& line);
} // namespace StandardOutput
