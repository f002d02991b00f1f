#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// What the browser benchmarks report.
namespace BenchFigures {
// One line on standard output, at once.
void say(const QString& line);
// The reason on standard error, after the benchmark's name; returns the exit status 1.
int fail(const QString& why);
// "min … median … p95 … max … ms", or "-" for no values.
QString statistics(std::vector<double> values);
// A process's user and system time in clock ticks; -1 when it is gone.
qint64 processorTicks(qint64 pid);
// One field of /proc/<pid>/status ("VmRSS", "VmHWM"), without its name.
QByteArray statusField(qint64 pid, const QByteArray& name);
} // namespace BenchFigures
