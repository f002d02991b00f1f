/*
 * Reads the last field of loadavg through one descriptor kept open across calls, reading it again
 * from offset 0 with pread each time. The text is parsed by the static parse, which tests can call
 * directly.
 */
#include "LastCreatedProcess.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

LastCreatedProcess::LastCreatedProcess(QString procRoot) : m_path(procRoot + QStringLiteral("/loadavg")) {}

LastCreatedProcess::~LastCreatedProcess()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<qint64> LastCreatedProcess::read()
{
    // Opened again after a failed read, in case the file was replaced (a test's fake /proc).
    for (int attempt = 0; attempt < 2; ++attempt) {
        // At most two opens per call: the second attempt follows a failed, empty or unparsable
        // read that closed the descriptor.
        if (m_descriptor < 0)
            m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_descriptor < 0)
            return std::nullopt;
        char buffer[256];
        ssize_t count;
        do {
            // pread reads from offset 0 without moving the file position, so no seek is needed
            // between calls; EINTR is retried.
            count = ::pread(m_descriptor, buffer, sizeof buffer, 0);
        } while (count < 0 && errno == EINTR);
        if (count > 0) {
            if (const std::optional<qint64> last = parse(QByteArray(buffer, count)))
                return last;
        }
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    return std::nullopt;
}

std::optional<qint64> LastCreatedProcess::parse(const QByteArray& loadavg)
{
    const QByteArray trimmed = loadavg.trimmed();
    bool isNumber = false;
    // lastIndexOf gives -1 when there is no space, so mid(0) takes the whole text, e.g. "12345"
    // alone parses as 12345.
    const qint64 last = trimmed.mid(trimmed.lastIndexOf(' ') + 1).toLongLong(&isNumber);
    if (!isNumber || trimmed.isEmpty())
        return std::nullopt;
    return last;
}
