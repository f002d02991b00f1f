/*
 * Writes the bytes to file descriptor 1 with a single unbuffered write call.
 */
#include "StandardOutput.h"

#include <unistd.h>

void StandardOutput::write(const QByteArray& line)
{
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}
