#pragma once

#include <QProcess>

// Ends a program started by a test together with what it started (a browser's helpers and
// the native hosts it launched), by process id, and waits for them.
namespace ProcessTree {
void stop(QProcess& process);
// Every process below `root`.
QList<qint64> descendants(qint64 root);
} // namespace ProcessTree
