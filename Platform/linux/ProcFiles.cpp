/*
 * Reads per-process facts from a /proc tree whose root is passed in, so a fake tree can stand in
 * for the real one. Each function opens the relevant file or link directly with system calls and
 * parses only what it needs. It returns empty or none when the process is gone, the file cannot be
 * read or a field does not parse. The stat readers share one helper that skips past the command
 * name before splitting fields.
 */
#include "ProcFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
// /proc files report a size of zero, so they are read to their end rather than by size. Plain
// system calls: these files are read for every new process, and a QFile adds a stat to each.
QByteArray readSmallFile(const QString& path, qint64 limit = 1 << 20)
{
    // O_CLOEXEC keeps the descriptor out of any child process started while it is open.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        // Each read asks for no more than what remains of the limit, so the result never exceeds
        // it; e.g. a limit of 256 returns at most 256 bytes.
        const ssize_t count = ::read(descriptor, buffer, size_t(std::min<qint64>(sizeof buffer, limit - bytes.size())));
        // An interrupted read is retried; any other error or the end of the file stops with what
        // was read so far.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        bytes.append(buffer, count);
    }
    ::close(descriptor);
    return bytes;
}

// The target of a symbolic link such as "exe" or "cwd"; none when it cannot be read.
std::optional<QByteArray> linkTarget(const QString& path)
{
    char target[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    // readlink does not say whether it cut the target, so a target filling the whole buffer counts
    // as unreadable, like an empty one.
    if (length <= 0 || length == ssize_t(sizeof target))
        return std::nullopt;
    return QByteArray(target, length);
}

QString processFile(const QString& procRoot, qint64 processIdentifier, const char* name)
{
    // For example, procRoot "/proc", process 1234 and "stat" give "/proc/1234/stat".
    return procRoot + u'/' + QString::number(processIdentifier) + u'/' + QLatin1String(name);
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces and
// parentheses; the first of them is field 3, the state.
QList<QByteArray> statFieldsAfterName(const QString& procRoot, qint64 processIdentifier)
{
    const QByteArray stat = readSmallFile(processFile(procRoot, processIdentifier, "stat"));
    // The last ')' ends the name even when the name holds one, e.g. "1234 (a) b) S 1 ..." splits
    // after "b)".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    // simplified collapses runs of whitespace, so split(' ') yields no empty fields.
    return stat.mid(close + 1).simplified().split(' ');
}
} // namespace

QStringList ProcFiles::commandLine(const QString& procRoot, qint64 processIdentifier)
{
    QStringList arguments;
    for (const QByteArray& part :
         readSmallFile(processFile(procRoot, processIdentifier, "cmdline")).split('\0')) {
        if (!part.isEmpty())
            arguments.append(QString::fromLocal8Bit(part));
    }
    return arguments;
}

QHash<QString, QString> ProcFiles::environment(const QString& procRoot, qint64 processIdentifier)
{
    QHash<QString, QString> variables;
    for (const QByteArray& entry :
         readSmallFile(processFile(procRoot, processIdentifier, "environ")).split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        // equals > 0 skips entries with no '=' or a leading one; the value keeps any later '='
        // characters.
        if (equals > 0)
            variables.insert(QString::fromLocal8Bit(entry.left(equals)),
                             QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return variables;
}

std::optional<qint64> ProcFiles::parentProcess(const QString& procRoot, qint64 processIdentifier)
{
    const QList<QByteArray> fields = statFieldsAfterName(procRoot, processIdentifier);
    // fields[0] is the state (field 3) and fields[1] the parent (field 4).
    if (fields.size() < 2)
        return std::nullopt;
    bool isNumber = false;
    const qint64 parent = fields[1].toLongLong(&isNumber);
    // A parent of 0, which init and kernel threads report, counts as none.
    if (!isNumber || parent <= 0)
        return std::nullopt;
    return parent;
}

std::optional<qint64> ProcFiles::startTicks(const QString& procRoot, qint64 processIdentifier)
{
    // Field 22 counts clock ticks since boot.
    const QList<QByteArray> fields = statFieldsAfterName(procRoot, processIdentifier);
    // fields[19] is stat field 22 because the list starts at field 3.
    if (fields.size() < 20)
        return std::nullopt;
    bool isNumber = false;
    const qint64 ticks = fields[19].toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return ticks;
}

std::optional<QDateTime> ProcFiles::startTime(const QString& procRoot, qint64 processIdentifier)
{
    // /proc/stat's btime is the boot in seconds.
    const std::optional<qint64> startTicks = ProcFiles::startTicks(procRoot, processIdentifier);
    if (!startTicks)
        return std::nullopt;
    const qint64 ticks = *startTicks;
    bool isNumber = false;

    std::optional<qint64> bootSeconds;
    // Every line of /proc/stat is scanned for btime; a later match would override an earlier one.
    for (const QByteArray& line : readSmallFile(procRoot + QStringLiteral("/stat")).split('\n')) {
        if (line.startsWith("btime ")) {
            const qint64 value = line.mid(6).trimmed().toLongLong(&isNumber);
            if (isNumber)
                bootSeconds = value;
        }
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!bootSeconds || ticksPerSecond <= 0)
        return std::nullopt;
    // For example, btime 1000 with 250 ticks at 100 ticks per second gives 1000000 + 2500 =
    // 1002500 ms since the epoch, in UTC.
    return QDateTime::fromMSecsSinceEpoch(*bootSeconds * 1000 + ticks * 1000 / ticksPerSecond, Qt::UTC);
}

std::optional<QString> ProcFiles::workingFolder(const QString& procRoot, qint64 processIdentifier)
{
    const std::optional<QByteArray> target = linkTarget(processFile(procRoot, processIdentifier, "cwd"));
    if (!target)
        return std::nullopt;
    return QFile::decodeName(*target);
}

std::optional<QString> ProcFiles::shortName(const QString& procRoot, qint64 processIdentifier)
{
    // comm holds a short name, so 256 bytes are enough; the trailing newline is trimmed.
    const QByteArray name = readSmallFile(processFile(procRoot, processIdentifier, "comm"), 256).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return QString::fromLocal8Bit(name);
}

std::optional<QString> ProcFiles::executable(const QString& procRoot, qint64 processIdentifier)
{
    std::optional<QByteArray> target = linkTarget(processFile(procRoot, processIdentifier, "exe"));
    if (!target)
        return std::nullopt;
    // Read for every new process: plain byte work, no pattern.
    QByteArray path = std::move(*target);
    constexpr char kDeleted[] = " (deleted)";
    // The kernel appends " (deleted)" when the executable file was removed or replaced; stripping
    // it leaves the path it ran from.
    if (path.endsWith(kDeleted))
        path.chop(sizeof kDeleted - 1);
    return QFile::decodeName(path);
}

std::optional<std::pair<uint, uint>> ProcFiles::users(const QString& procRoot, qint64 processIdentifier)
{
    for (const QByteArray& line : readSmallFile(processFile(procRoot, processIdentifier, "status")).split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // The Uid line lists the real, effective, saved and filesystem ids; only the first two are
        // returned, and both must parse.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool realOK = false;
        bool effectiveOK = false;
        const uint real = ids.value(0).toUInt(&realOK);
        const uint effective = ids.value(1).toUInt(&effectiveOK);
        if (!realOK || !effectiveOK)
            return std::nullopt;
        return std::pair{real, effective};
    }
    return std::nullopt;
}

QString ProcFiles::flatpakApplication(const QString& procRoot, qint64 processIdentifier)
{
    // Through the process's own root; only a sandbox has the file there.
    const QByteArray info = readSmallFile(processFile(procRoot, processIdentifier, "root/.flatpak-info"), 64 * 1024);
    // A name= line counts only inside the [Application] section. Without a sandbox the file is
    // missing and the result is an empty string.
    bool inApplication = false;
    for (const QByteArray& rawLine : info.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('['))
            inApplication = line == "[Application]";
        else if (inApplication && line.startsWith("name="))
            return QString::fromUtf8(line.mid(5).trimmed());
    }
    return {};
}

std::optional<qint64> ProcFiles::threadGroup(const QString& procRoot, qint64 threadIdentifier)
{
    // A thread's own status file names its thread group, the process it belongs to; for a
    // process's main thread that is its own id.
    const QByteArray status = readSmallFile(processFile(procRoot, threadIdentifier, "status"), 64 * 1024);
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith("Tgid:"))
            continue;
        bool isNumber = false;
        const qint64 group = line.mid(5).trimmed().toLongLong(&isNumber);
        // The first Tgid line decides, even when its number does not parse.
        return isNumber ? std::optional<qint64>(group) : std::nullopt;
    }
    return std::nullopt;
}
