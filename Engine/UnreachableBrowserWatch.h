#pragma once

#include "Platform/BrowserRoute.h"
#include "Platform/DesktopNotifier.h"
#include "Platform/Workspace.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

// Looks for running browsers that no route reaches while rules are in force: in such a browser
// every site opens. Each one is told to the user on the desktop once it has gone unreached for
// the grace period after it was first seen; when closing applies, it is closed the way the
// desktop closes it (SIGTERM to its main process, so that it restores its tabs next time) a
// grace period after the notice. A browser started again is a new process and is watched anew.
// The agent runs one that tells and closes; the application one that only lists them.
class UnreachableBrowserWatch
{
public:
    static constexpr qint64 kGraceMs = 10'000;

    struct Dependencies
    {
        std::shared_ptr<Workspace> workspace;
        QList<std::shared_ptr<BrowserRoute>> routes;
        // Absent: the browsers are only listed (the application's tray), never told of.
        std::shared_ptr<DesktopNotifier> notifier;
        // Asks the process to end; whether the request was delivered. Absent: never closes.
        std::function<bool(qint64 processIdentifier)> terminate;
    };

    explicit UnreachableBrowserWatch(Dependencies dependencies);

    // One pass at `nowMs`, a clock nobody can set. `closes`: whether unreached browsers are to
    // be closed now.
    void check(qint64 nowMs, bool rulesInForce, bool closes);

    // The browsers unreached past the grace, in process-id order.
    QList<RunningApplication> unreachable() const;

    // The notice's texts.
    static QString summary();
    static QString body(const RunningApplication& browser, bool closes);
    // The notice for a browser that has to start again to come under strict mode's policies.
    static QString restartBody(const RunningApplication& browser, bool closes);

private:
    struct Watched
    {
        RunningApplication browser;
        qint64 firstSeenMs = 0;
        bool reached = false;
        bool needsRestart = false;
        std::optional<qint64> notifiedAtMs;
        bool toldOfClosing = false;
        bool closed = false;
    };

    bool isReached(const RunningApplication& browser) const;
    bool needsRestart(const RunningApplication& browser) const;
    void tell(Watched& watched, qint64 nowMs, bool closes);

    Dependencies m_dependencies;
    QHash<qint64, Watched> m_watched;
};
