/*
 * Wraps standard input and output as the pipe to the browser. The socket notifier calls
 * readAvailable(), which drains input without blocking and emits the bytes; write() pushes each
 * frame fully to standard output.
 */
#include "StandardStreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

StandardStreams::StandardStreams(QObject* parent)
    : QObject(parent), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    // Reads never wait: the notifier says when there is something, and a read takes what is there.
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    connect(&m_notifier, &QSocketNotifier::activated, this, &StandardStreams::readAvailable);
}

void StandardStreams::readAvailable()
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count > 0) {
            Q_EMIT received(QByteArray(buffer, count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A read of 0 means end of file, and any other error also ends reading. The notifier is
        // disabled so that closed() is emitted only once.
        m_notifier.setEnabled(false);
        Q_EMIT closed();
        return;
    }
}

bool StandardStreams::write(const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        // A short write loops for the rest. A failed write, such as a broken pipe while SIGPIPE is
        // ignored, returns false.
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}
