/*
 * Keeps a table of this user's processes, read from /proc-style files through ProcFiles, and
 * processes() returns it in the order the folder listed them. Each look bumps m_look. Between full
 * listings only the ids handed out since the previous look are probed, plus young entries. A full
 * listing walks the folder, stamps every entry it sees with the current look and drops any entry
 * left unstamped. m_known holds per-id state, m_order fixes the order, and m_listed is rebuilt
 * only when a listed process appears, changes or goes.
 */
#include "ProcProcessTable.h"

#include "ProcFiles.h"

#include <QFile>

#include <csignal>
#include <utility>

#include <dirent.h>
#include <unistd.h>

// Lists the calling user's processes and leaves out the table's own process.
ProcProcessTable::ProcProcessTable(QString procRoot)
    : ProcProcessTable(std::move(procRoot), ::getuid(), ::getpid())
{}

ProcProcessTable::ProcProcessTable(QString procRoot, uid_t user, qint64 ownProcessID)
    : m_procRoot(std::move(procRoot)), m_user(user), m_ownProcessID(ownProcessID)
{}

// The executable comes from the caller's link read, so one readlink serves both the exec check and
// the record.
std::optional<RunningProcess> ProcProcessTable::read(qint64 processID, const QString& executable) const
{
    // Both the real and the effective uid must match. A foreign or setuid process gets no record:
    // it stays known but is never listed.
    const auto users = ProcFiles::users(m_procRoot, processID);
    if (!users || users->first != m_user || users->second != m_user)
        return std::nullopt;
    // The start tick is kept so that send can tell a reused id from the process that was matched.
    const std::optional<qint64> startTicks = ProcFiles::startTicks(m_procRoot, processID);
    if (!startTicks)
        return std::nullopt;
    RunningProcess process;
    process.processID = processID;
    // A parent that cannot be read is recorded as 0.
    process.parentID = ProcFiles::parentProcess(m_procRoot, processID).value_or(0);
    process.startTicks = *startTicks;
    process.executable = executable;
    process.arguments = ProcFiles::commandLine(m_procRoot, processID);
    process.workingFolder = ProcFiles::workingFolder(m_procRoot, processID).value_or(QString());
    process.flatpakID = ProcFiles::flatpakApplication(m_procRoot, processID);
    return process;
}

ProcProcessTable::Known ProcProcessTable::readAnew(qint64 processID) const
{
    // One readlink: unreadable for other users, changed by an exec.
    const std::optional<QString> executable = ProcFiles::executable(m_procRoot, processID);
    if (!executable)
        return Known{};
    return Known{*executable, read(processID, *executable)};
}

// An entry first read at look 3 is checked at looks 4 to 8 (ages 1 to 5). From look 9 (age 6,
// kYoungLooks) it is checked only when rereadAll. Age 0 means it was read at this very look.
bool ProcProcessTable::refresh(qint64 processID, Known& known, bool rereadAll) const
{
    // Just read, or no longer young.
    const quint64 age = m_look - known.firstLook;
    if (age == 0 || (!rereadAll && age >= quint64(kYoungLooks)))
        return false;
    // An unreadable link becomes empty and matches an entry that was unreadable before, so nothing
    // is read again. Any difference, including a link that became unreadable, triggers a full
    // read.
    const QString executable = ProcFiles::executable(m_procRoot, processID).value_or(QString());
    if (executable == known.executable)
        return false;
    Known current = readAnew(processID);
    known.executable = std::move(current.executable);
    known.process = std::move(current.process);
    return true;
}

QList<RunningProcess> ProcProcessTable::processes()
{
    // m_look starts at 0, so the first call is look 1, and looks 10, 20, … take the full path.
    ++m_look;
    const bool rereadAll = m_look % kRereadEvery == 0;
    // With previous 1000 and lastCreated 1040, ids 1001 to 1040 are probed. A drop (wraparound), a
    // gap over 64, or a missing value (first call, unreadable) falls through to the full listing.
    const std::optional<qint64> lastCreated = m_lastCreatedProcess.read();
    const std::optional<qint64> previous = std::exchange(m_lastCreated, lastCreated);
    bool changed = false;
    if (!rereadAll && lastCreated && previous && *lastCreated >= *previous &&
        *lastCreated - *previous <= kMostProbed) {
        // The ids handed out since the last look are the only new processes (the others are
        // threads, or ended already); the rest of the list is as it was, but for processes
        // that ended since and for an exec, read again while a process is young.
        for (qint64 processID = *previous + 1; processID <= *lastCreated; ++processID) {
            if (processID == m_ownProcessID)
                continue;
            // Most ids went to processes that ended already, or to threads.
            const std::optional<QString> executable = ProcFiles::executable(m_procRoot, processID);
            // The thread group must be the id itself: a thread's folder answers like its process's
            // and must not add a second entry.
            if (!executable || ProcFiles::threadGroup(m_procRoot, processID) != processID)
                continue;
            Known current{*executable, read(processID, *executable)};
            current.firstLook = m_look;
            current.lastLook = m_look;
            // A reused id keeps its place in m_order, and a new one goes to the end.
            if (!m_known.contains(processID))
                m_order.append(processID);
            // Only an entry that will be listed marks the list as changed.
            changed = changed || current.process.has_value();
            m_known.insert(processID, std::move(current));
        }
        // Ids probed above have age 0 and are skipped here. An older process that ended stays
        // listed until the next full listing.
        for (const qint64 processID : std::as_const(m_order)) {
            if (const auto known = m_known.find(processID); known != m_known.end())
                changed = refresh(processID, *known, false) || changed;
        }
        if (changed)
            rebuildList();
        return m_listed;
    }

    DIR* folder = ::opendir(QFile::encodeName(m_procRoot).constData());
    // An unreadable folder forgets everything and returns an empty list.
    if (!folder) {
        m_known.clear();
        m_order.clear();
        m_listed.clear();
        return m_listed;
    }
    QList<qint64> order;
    order.reserve(m_order.size() + 16);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const qint64 processID = std::strtoll(entry->d_name, &end, 10);
        // Names such as "self" parse to 0 or leave characters after the digits, so only all-digit
        // positive names count.
        if (processID <= 0 || *end != '\0' || processID == m_ownProcessID)
            continue;
        order.append(processID);
        auto known = m_known.find(processID);
        if (known == m_known.end()) {
            Known current = readAnew(processID);
            current.firstLook = m_look;
            known = m_known.insert(processID, std::move(current));
            changed = changed || known->process.has_value();
        } else if (refresh(processID, *known, rereadAll)) {
            changed = true;
        }
        // The stamp is what lets this entry survive the sweep below.
        known->lastLook = m_look;
    }
    ::closedir(folder);
    // Processes that ended are forgotten.
    if (m_known.removeIf([look = m_look](const auto& known) { return known.value().lastLook != look; }) > 0)
        changed = true;
    // From now on the order is that of this listing.
    m_order = std::move(order);
    if (changed)
        rebuildList();
    return m_listed;
}

void ProcProcessTable::rebuildList()
{
    // Ids without a record keep their place in the order but stay out of the list.
    QList<RunningProcess> listed;
    listed.reserve(m_listed.size() + 16);
    for (const qint64 processID : std::as_const(m_order)) {
        if (const auto known = m_known.constFind(processID); known != m_known.cend() && known->process)
            listed.append(*known->process);
    }
    m_listed = std::move(listed);
}

bool ProcProcessTable::send(const RunningProcess& process, Signal signal)
{
    // Signals reach real processes: a table over another folder (a test's) never sends any.
    if (m_procRoot != QLatin1String("/proc"))
        return false;
    // The id may have been reused by now: only the very process that was matched is signalled.
    if (ProcFiles::startTicks(m_procRoot, process.processID) != process.startTicks)
        return false;
    // The uids are checked again at send time, as an exec may have changed them since the process
    // was listed.
    const auto users = ProcFiles::users(m_procRoot, process.processID);
    if (!users || users->first != m_user || users->second != m_user)
        return false;
    // Any signal other than Kill sends SIGTERM. The result is true only when kill succeeds.
    return ::kill(pid_t(process.processID), signal == Signal::Kill ? SIGKILL : SIGTERM) == 0;
}
