#pragma once

#include "Platform/ProcessTable.h"
#include "Platform/linux/LastCreatedProcess.h"

#include <QHash>
#include <QList>
#include <QString>

#include <sys/types.h>

// The user's processes as /proc shows them. Looked at twice a second while applications are
// blocked, so each look costs little. The kernel hands out process ids in turn and tells the
// last one (loadavg): the ids since the last look are the only new processes, and only those
// are read. What a process runs changes only by an exec, which for most starts comes right
// after the fork, so a young process's program link is read again at every look. Every
// kRereadEvery looks (and when too many ids went by, or they wrapped around) the folder is
// listed and every link read again, which catches an exec in a long-running process and drops
// the processes that ended. The list is built again only when something in it changed, and is
// otherwise the same shared list. Other users' processes are not readable and never listed.
class ProcProcessTable : public ProcessTable
{
public:
    // Looks during which a new process's program link is read at every look.
    static constexpr int kYoungLooks = 6;
    // Every link is read again at one look in this many.
    static constexpr int kRereadEvery = 10;
    // More new ids than this since the last look: the folder is listed instead.
    static constexpr qint64 kMostProbed = 64;

    explicit ProcProcessTable(QString procRoot = QStringLiteral("/proc"));
    // For tests: a fake /proc and the user whose processes count.
    ProcProcessTable(QString procRoot, uid_t user, qint64 ownProcessID);

    QList<RunningProcess> processes() override;
    bool send(const RunningProcess& process, Signal signal) override;

private:
    struct Known
    {
        // Empty when the link could not be read (another user's process, a kernel thread).
        QString executable;
        // None for a process of another user (or one that could not be read): not listed.
        std::optional<RunningProcess> process;
        quint64 firstLook = 0;
        quint64 lastLook = 0;
    };

    std::optional<RunningProcess> read(qint64 processID, const QString& executable) const;
    Known readAnew(qint64 processID) const;
    // Reads the link again when the process is young or `rereadAll`; true when it was read anew.
    bool refresh(qint64 processID, Known& known, bool rereadAll) const;
    void rebuildList();

    QString m_procRoot;
    uid_t m_user;
    qint64 m_ownProcessID;
    QHash<qint64, Known> m_known;
    // The processes in the order of the last listing.
    QList<qint64> m_order;
    QList<RunningProcess> m_listed;
    LastCreatedProcess m_lastCreatedProcess{m_procRoot};
    std::optional<qint64> m_lastCreated;
    quint64 m_look = 0;
};
