/*
 * Stops a QProcess together with the processes below it, found by reading the parent of each
 * process under /proc. descendants() builds a map from process id to parent id, then walks up from
 * each process until it meets the root, reaches process 1 or an unknown parent, or has taken 16
 * steps. stop() takes that list before ending the program, asks it to terminate, kills it after 10
 * s, and then waits for the listed helpers to vanish, killing those still alive once a shared 5 s
 * deadline has passed.
 */
#include "ProcessTree.h"

#include "Platform/linux/ProcFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QThread>

#include <csignal>

#include <sys/types.h>

QList<qint64> ProcessTree::descendants(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        if (const auto parent = ProcFiles::parentProcess(QStringLiteral("/proc"), pid))
            parents.insert(pid, *parent);
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 ancestor = it.value();
        // A parent missing from the map reads as 0, which ends the walk like process 1 does; the
        // 16-step limit also ends any walk through a loop of stale entries.
        for (int depth = 0; depth < 16 && ancestor > 1; ++depth) {
            if (ancestor == root) {
                found.append(it.key());
                break;
            }
            ancestor = parents.value(ancestor, 0);
        }
    }
    return found;
}

void ProcessTree::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The helpers outlive the program for a moment and may still write into its folders.
    const QList<qint64> helpers = descendants(process.processId());
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // One 5 s deadline for all helpers together, not 5 s for each.
    const QDeadlineTimer deadline(5000);
    for (qint64 helper : helpers) {
        // Signal 0 sends nothing and only checks whether the process still exists.
        while (::kill(static_cast<pid_t>(helper), 0) == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        // Once the shared deadline has passed, each remaining helper is killed without further
        // waiting.
        if (deadline.hasExpired())
            ::kill(static_cast<pid_t>(helper), SIGKILL);
    }
}
