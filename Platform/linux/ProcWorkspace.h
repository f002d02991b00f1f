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
// Helper processes (BrowserInstance::isHelperProcess) are not applications. The frontmost application is the owner of the
// active window, when a source for it is given and can tell: the browser whose main process
// owns the window or is its owner's parent, else the owner itself (with no bundle
// identifier).
//
// The list is asked for several times a second, so what a process is stays known between
// scans: a new process is looked at at once, a known one again after `recheckInterval` (a
// launcher that replaces itself with the browser keeps its process id).
class ProcWorkspace : public Workspace
{
public:
    static constexpr std::chrono::milliseconds kRecheckInterval{2000};

    explicit ProcWorkspace(QString procRoot = QStringLiteral("/proc"),
                           std::shared_ptr<ActiveWindowSource> activeWindow = nullptr,
                           std::chrono::milliseconds recheckInterval = kRecheckInterval);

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
        QDeadlineTimer recheck;
    };

    bool isOwnProcess(qint64 processIdentifier) const;
    bool isInScope(qint64 processIdentifier) const;
    std::optional<RunningApplication> lookAt(qint64 processIdentifier) const;

    QString m_procRoot;
    std::shared_ptr<ActiveWindowSource> m_activeWindow;
    std::chrono::milliseconds m_recheckInterval;
    QHash<qint64, KnownProcess> m_known;
    std::optional<qint64> m_ancestor;
};
