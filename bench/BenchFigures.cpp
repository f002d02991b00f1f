/*
 * Shared helpers for the benchmarks: print a line or an error, summarise a set of timings, and
 * read a process's processor ticks and status fields from /proc.
 */
#include "BenchFigures.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdio>

void BenchFigures::say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int BenchFigures::fail(const QString& why)
{
    // Prefixes the error with the program's short name, which glibc provides.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.toLocal8Bit().constData());
    return 1;
}

QString BenchFigures::statistics(std::vector<double> values)
{
    if (values.empty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    // Picks the nearest rank, rounding: with 10 values, the median is index 5 (4.5 + 0.5) and p95
    // is index 9 (9.05 rounded down), which is the maximum.
    const auto at = [&](double fraction) {
        const size_t index =
            std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
        return values[index];
    };
    return QStringLiteral("min %1  median %2  p95 %3  max %4 ms")
        .arg(values.front(), 0, 'f', 1)
        .arg(at(0.5), 0, 'f', 1)
        .arg(at(0.95), 0, 'f', 1)
        .arg(values.back(), 0, 'f', 1);
}

qint64 BenchFigures::processorTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The command name may hold spaces or parentheses, so fields are split after the last ')'.
    // There, index 0 is the process state, and 11 and 12 are the user and system ticks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QByteArray BenchFigures::statusField(qint64 pid, const QByteArray& name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Matches "Name:" at the start of a line and returns what follows, simplified, e.g.
        // "VmRSS:\t 1234 kB" gives "1234 kB".
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).simplified();
    }
    return {};
}
