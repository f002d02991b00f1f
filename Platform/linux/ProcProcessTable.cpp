#include "ProcProcessTable.h"

#include "ProcFiles.h"

#include <QFile>

#include <csignal>

#include <dirent.h>
#include <unistd.h>

ProcProcessTable::ProcProcessTable(QString procRoot)
    : ProcProcessTable(std::move(procRoot), ::getuid(), ::getpid())
{}

ProcProcessTable::ProcProcessTable(QString procRoot, uid_t user, qint64 ownProcessID)
    : m_procRoot(std::move(procRoot)), m_user(user), m_ownProcessID(ownProcessID)
{}

std::optional<RunningProcess> ProcProcessTable::read(qint64 processID, const QString& executable) const
{
    const auto users = ProcFiles::users(m_procRoot, processID);
    if (!users || users->first != m_user || users->second != m_user)
        return std::nullopt;
    const std::optional<qint64> startTicks = ProcFiles::startTicks(m_procRoot, processID);
    if (!startTicks)
        return std::nullopt;
    RunningProcess process;
    process.processID = processID;
    process.parentID = ProcFiles::parentProcess(m_procRoot, processID).value_or(0);
    process.startTicks = *startTicks;
    process.executable = executable;
    process.arguments = ProcFiles::commandLine(m_procRoot, processID);
    process.workingFolder = ProcFiles::workingFolder(m_procRoot, processID).value_or(QString());
    process.flatpakID = ProcFiles::flatpakApplication(m_procRoot, processID);
    return process;
}

QList<RunningProcess> ProcProcessTable::processes()
{
    QList<RunningProcess> found;
    QHash<qint64, Known> known;
    known.reserve(m_known.size());

    DIR* folder = ::opendir(QFile::encodeName(m_procRoot).constData());
    if (!folder)
        return found;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const qint64 processID = std::strtoll(entry->d_name, &end, 10);
        if (processID <= 0 || *end != '\0' || processID == m_ownProcessID)
            continue;
        // One readlink per process and scan: unreadable for other users, changed by an exec.
        const std::optional<QString> executable = ProcFiles::executable(m_procRoot, processID);
        if (!executable)
            continue;
        auto previous = m_known.constFind(processID);
        Known current = previous != m_known.cend() && previous->executable == *executable
                            ? *previous
                            : Known{*executable, read(processID, *executable)};
        if (current.process)
            found.append(*current.process);
        known.insert(processID, std::move(current));
    }
    ::closedir(folder);
    // Processes that ended are forgotten.
    m_known = std::move(known);
    return found;
}

bool ProcProcessTable::send(const RunningProcess& process, Signal signal)
{
    // Signals reach real processes: a table over another folder (a test's) never sends any.
    if (m_procRoot != QLatin1String("/proc"))
        return false;
    // The id may have been reused by now: only the very process that was matched is signalled.
    if (ProcFiles::startTicks(m_procRoot, process.processID) != process.startTicks)
        return false;
    const auto users = ProcFiles::users(m_procRoot, process.processID);
    if (!users || users->first != m_user || users->second != m_user)
        return false;
    return ::kill(pid_t(process.processID), signal == Signal::Kill ? SIGKILL : SIGTERM) == 0;
}
