/*
 * Writes files into a temporary folder in the layout of /proc so that process-inspecting code can
 * be pointed at it. The constructor fixes a boot time and writes the global stat. write then
 * creates or rewrites one process folder: its command line, environment, name, status, links,
 * optional sandbox marker and stat. A process that is new also updates loadavg. remove deletes a
 * process folder again.
 */
#include "FakeProc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}
} // namespace

// Boot time is set 100000 seconds in the past, so that processes started now have a positive age
// since boot.
FakeProc::FakeProc() : m_bootSeconds(QDateTime::currentSecsSinceEpoch() - 100000)
{
    writeFile(root() + QStringLiteral("/stat"),
              "cpu  1 2 3 4\nbtime " + QByteArray::number(m_bootSeconds) + "\n");
}

void FakeProc::write(const Process& process)
{
    const QString folder = root() + u'/' + QString::number(process.pid);
    // A process not there before was started: the kernel's last process id moves to it.
    if (!QFileInfo::exists(folder))
        writeFile(root() + QStringLiteral("/loadavg"), "0.00 0.00 0.00 1/1 " + QByteArray::number(process.pid) + '\n');
    QDir().mkpath(folder);
    // Entries are NUL-separated with a trailing NUL, as the kernel writes them.
    writeFile(folder + QStringLiteral("/cmdline"), process.arguments.join('\0') + '\0');
    writeFile(folder + QStringLiteral("/environ"), process.environment.join('\0') + '\0');
    writeFile(folder + QStringLiteral("/comm"), process.shortName + '\n');
    // The old links are removed first, so that a rewrite can point them elsewhere or leave them
    // out.
    QFile::remove(folder + QStringLiteral("/cwd"));
    if (!process.workingFolder.isEmpty())
        QFile::link(process.workingFolder, folder + QStringLiteral("/cwd"));

    QFile::remove(folder + QStringLiteral("/exe"));
    if (!process.executable.isEmpty())
        QFile::link(QString::fromUtf8(process.executable), folder + QStringLiteral("/exe"));
    // All four Uid fields (real, effective, saved, filesystem) get the same user.
    const QByteArray user = QByteArray::number(process.user.value_or(::getuid()));
    writeFile(folder + QStringLiteral("/status"), "Name:\t" + process.shortName + "\nTgid:\t" + QByteArray::number(process.threadGroup.value_or(process.pid)) + "\nUid:\t" + user + '\t' + user +
                                                      '\t' + user + '\t' + user + "\n");
    // The sandbox folder is cleared on every write, so rewriting a process without
    // flatpakApplication drops the marker.
    QDir(folder + QStringLiteral("/root")).removeRecursively();
    if (!process.flatpakApplication.isEmpty()) {
        QDir().mkpath(folder + QStringLiteral("/root"));
        writeFile(folder + QStringLiteral("/root/.flatpak-info"),
                  "[Application]\nname=" + process.flatpakApplication + "\nruntime=runtime/x\n");
    }

    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // Start time in clock ticks since boot: started 10 s after boot at 100 ticks per second gives
    // 10000 ms × 100 / 1000 = 1000.
    const qint64 ticks = process.started ? (process.started->toMSecsSinceEpoch() - m_bootSeconds * 1000) *
                                               ticksPerSecond / 1000
                                         : -1;
    // Fields 3 to 22 after a command name with a space and a parenthesis in it.
    QByteArray stat = QByteArray::number(process.pid) + " (" + process.shortName + " (x)) S " +
                      QByteArray::number(process.parent) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                      (process.started ? QByteArray::number(ticks) : QByteArray("x")) + " 1000 200\n";
    // The start time lands in field 22. Without a start time the field holds "x", which cannot be
    // parsed as a number.
    writeFile(folder + QStringLiteral("/stat"), stat);
}

void FakeProc::remove(qint64 pid)
{
    QDir(root() + u'/' + QString::number(pid)).removeRecursively();
}
