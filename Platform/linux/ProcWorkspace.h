#pragma once

#include "Platform/Workspace.h"
#include "Platform/linux/ActiveWindowSource.h"
#include "Platform/linux/LastCreatedProcess.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>

// The workspace as /proc shows it: the main processes of the browsers of the browser table
// (those Tarnwall blocks in and those it cannot) that belong to this user, in process-id order.
// Helper processes (BrowserInstance::isHelperProcess) are not applications. The frontmost
// application is the owner of the active window, when a source for it is given and can tell: the
// browser whose main process owns the window or is its owner's parent, else the owner itself
// (with no bundle identifier).
//
// The list is asked for several times a second on a desktop of hundreds of processes, so a look
// costs little and does not grow with them. The kernel hands out process ids in turn and tells
// the last one (loadavg): the ids since the last look are the only new processes, and only those
// are read. A young process's program link is read again every `recheckInterval` for a while (a
// launcher that replaces itself with the browser keeps its process id; the link shows the exec,
// and only then is the process read again), and each browser found is checked to
// be still there at every look; the rest of the desktop is not touched between listings. Every
// kFullListingInterval (and when too many ids went by, they wrapped around, or loadavg cannot be
// read) the folder is listed: new processes are read, the ended ones forgotten, and a process
// whose program changed since it was read (an exec, seen in its "exe" link) is read again.
class ProcWorkspace : public Workspace
{
public:
    static constexpr std::chrono::milliseconds kRecheckInterval{2000};
    // A new process is read again every recheck interval for this many of them.
    static constexpr int kYoungRechecks = 5;
    // A listing reads a link of every process of the desktop. Launchers exec the browser while
    // young, so only an exec in an older process (rare) waits this long to be seen.
    static constexpr std::chrono::milliseconds kFullListingInterval{60'000};
    // More new ids than this since the last look: the folder is listed instead.
    static constexpr qint64 kMostProbed = 256;

    explicit ProcWorkspace(QString procRoot = QStringLiteral("/proc"),
                           std::shared_ptr<ActiveWindowSource> activeWindow = nullptr,
                           std::chrono::milliseconds recheckInterval = kRecheckInterval,
                           std::chrono::milliseconds fullListingInterval = kFullListingInterval);

    // Only browsers in the process tree under `ancestor` count, and every other one is left
    // alone: an agent under test shares the desktop with browsers it did not start.
    void limitToDescendantsOf(qint64 ancestor) { m_ancestor = ancestor; }

    std::optional<RunningApplication> frontmostApplication() override;
    QList<RunningApplication> runningApplications() override;
    bool openURL(const QString& url) override;

    // The browser a command line starts, if it is the main process of a browser of the table.
    static std::optional<RunningApplication> identifyBrowser(const QStringList& arguments,
                                                             qint64 processIdentifier);

private:
    struct KnownProcess
    {
        std::optional<RunningApplication> browser;
        // The program link when it was read, to tell an exec; empty where it cannot be read.
        QString executable;
        QDeadlineTimer young;
        QDeadlineTimer recheck;
    };

    bool isOwnProcess(qint64 processIdentifier) const;
    bool isInScope(qint64 processIdentifier) const;
    bool exists(qint64 processIdentifier) const;
    std::optional<RunningApplication> lookAt(qint64 processIdentifier) const;
    KnownProcess readProcess(qint64 processIdentifier) const;
    void readAgainIfExecuted(qint64 processIdentifier, KnownProcess& process) const;
    // Reads the ids handed out since the last look and what may have changed among the known.
    void lookAtNewProcesses(qint64 previous, qint64 lastCreated);
    void listAllProcesses();

    QString m_procRoot;
    std::shared_ptr<ActiveWindowSource> m_activeWindow;
    std::chrono::milliseconds m_recheckInterval;
    std::chrono::milliseconds m_fullListingInterval;
    QHash<qint64, KnownProcess> m_known;
    // The known processes a look between listings touches: the browsers and the young ones.
    QSet<qint64> m_watched;
    std::optional<qint64> m_ancestor;
    LastCreatedProcess m_lastCreatedProcess{m_procRoot};
    std::optional<qint64> m_lastCreated;
    QDeadlineTimer m_nextFullListing{0};
};
