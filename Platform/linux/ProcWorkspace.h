#pragma once

#include "Platform/Workspace.h"
#include "Platform/linux/ActiveWindowSource.h"

#include <QDeadlineTimer>
#include <QHash>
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
// are read. A young process is read again every `recheckInterval` for a while (a launcher that
// replaces itself with the browser keeps its process id), and each browser found is checked to
// be still there at every look. Every kFullListingInterval (and when too many ids went by, they
// wrapped around, or loadavg cannot be read) the folder is listed: new processes are read, the
// ended ones forgotten, and a process whose program changed since it was read (an exec, seen in
// its "exe" link) is read again.
class ProcWorkspace : public Workspace
{
public:
    static constexpr std::chrono::milliseconds kRecheckInterval{2000};
    // A new process is read again every recheck interval for this many of them.
    static constexpr int kYoungRechecks = 5;
    static constexpr std::chrono::milliseconds kFullListingInterval{10'000};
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
    // Reads the ids handed out since the last look and what may have changed among the known.
    void lookAtNewProcesses(qint64 previous, qint64 lastCreated);
    void listAllProcesses();

    QString m_procRoot;
    std::shared_ptr<ActiveWindowSource> m_activeWindow;
    std::chrono::milliseconds m_recheckInterval;
    std::chrono::milliseconds m_fullListingInterval;
    QHash<qint64, KnownProcess> m_known;
    std::optional<qint64> m_ancestor;
    std::optional<qint64> m_lastCreated;
    QDeadlineTimer m_nextFullListing{0};
};
