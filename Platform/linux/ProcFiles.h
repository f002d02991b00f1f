#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Reading a process's files under a /proc-like root (tests pass a folder of their own).
namespace ProcFiles {
// The arguments, empty when the process is gone or not readable.
QStringList commandLine(const QString& procRoot, qint64 processIdentifier);
// The environment the process started with; empty when not readable.
QHash<QString, QString> environment(const QString& procRoot, qint64 processIdentifier);
std::optional<qint64> parentProcess(const QString& procRoot, qint64 processIdentifier);
// When the process started, in clock ticks since boot; none when unknown.
std::optional<qint64> startTicks(const QString& procRoot, qint64 processIdentifier);
// When the process started, to the clock tick; none when unknown.
std::optional<QDateTime> startTime(const QString& procRoot, qint64 processIdentifier);
// The process's working folder, for its relative paths.
std::optional<QString> workingFolder(const QString& procRoot, qint64 processIdentifier);
// The short name the kernel keeps for the process ("comm").
std::optional<QString> shortName(const QString& procRoot, qint64 processIdentifier);
// The program file the process runs ("exe"), without the " (deleted)" the kernel adds once the
// file is replaced; none when not readable (another user's process, a kernel thread).
std::optional<QString> executable(const QString& procRoot, qint64 processIdentifier);
// The real and the effective user id from "status"; none when not readable.
std::optional<std::pair<uint, uint>> users(const QString& procRoot, qint64 processIdentifier);
// The Flatpak application id of a process in a Flatpak sandbox (the sandbox's .flatpak-info).
QString flatpakApplication(const QString& procRoot, qint64 processIdentifier);
// The process a thread id belongs to ("Tgid" in "status"): the id itself for a process.
std::optional<qint64> threadGroup(const QString& procRoot, qint64 threadIdentifier);
} // namespace ProcFiles
