#pragma once

#include "Platform/ProcessTable.h"

#include <QHash>
#include <QString>

#include <sys/types.h>

// The user's processes as /proc shows them. Scanned twice a second while applications are
// blocked, so what a process is stays known: a process is read once, and again only when the
// program it runs changed (exec). Other users' processes are not readable and never listed.
class ProcProcessTable : public ProcessTable
{
public:
    explicit ProcProcessTable(QString procRoot = QStringLiteral("/proc"));
    // For tests: a fake /proc and the user whose processes count.
    ProcProcessTable(QString procRoot, uid_t user, qint64 ownProcessID);

    QList<RunningProcess> processes() override;
    bool send(const RunningProcess& process, Signal signal) override;

private:
    struct Known
    {
        QString executable;
        // None for a process of another user (or one that could not be read), skipped.
        std::optional<RunningProcess> process;
    };

    std::optional<RunningProcess> read(qint64 processID, const QString& executable) const;

    QString m_procRoot;
    uid_t m_user;
    qint64 m_ownProcessID;
    QHash<qint64, Known> m_known;
};
