#pragma once

#include "Platform/ProcessTable.h"
#include "Shared/ApplicationMatcher.h"
#include "Shared/BlockedApplication.h"
#include "Shared/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One closing: the processes of one blocked application asked to end in one look.
struct ApplicationClosing
{
    BlockedApplication application;
    // The first is the one the others descend from (or the lowest id when none does).
    QList<qint64> processIDs;
};

// Closes the blocked applications while the rules are in force: twice a second it looks at the
// user's processes (only while there are rules), asks each matching process to end (SIGTERM)
// and ends what is still there three seconds later (SIGKILL). Each process is asked once; each
// look that asks an application's processes to end is one closing, reported to the handler.
class ApplicationBlocker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kScanInterval{500};
    static constexpr std::chrono::milliseconds kKillDelay{3000};

    ApplicationBlocker(std::shared_ptr<ProcessTable> processes, std::shared_ptr<const Clock> clock,
                       QObject* parent = nullptr);

    // Starts the twice-a-second look; `rules` gives the applications to close at that moment.
    void start(std::function<QList<BlockedApplication>()> rules,
               std::function<void(const ApplicationClosing&)> onClosing);
    // One look. The timer calls it; tests may too.
    void tick();

    bool isRunning() const { return m_timer.isActive(); }
    // Processes asked to end that are still listed.
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    struct Pending
    {
        RunningProcess process;
        QDateTime killAt;
        bool killed = false;
    };

    void killOverdue(const QDateTime& now);
    const ApplicationMatcher& matcherFor(const QList<BlockedApplication>& rules);

    std::shared_ptr<ProcessTable> m_processes;
    std::shared_ptr<const Clock> m_clock;
    std::function<QList<BlockedApplication>()> m_rules;
    std::function<void(const ApplicationClosing&)> m_onClosing;
    QTimer m_timer;
    QMap<qint64, Pending> m_pending;
    QList<BlockedApplication> m_matcherRules;
    // What the last look saw; the table hands back the same shared list while nothing changed.
    QList<RunningProcess> m_lastProcesses;
    // A match could not be signalled at the last look: look again even if nothing changed.
    bool m_unsignalled = false;
    std::optional<ApplicationMatcher> m_matcher;
};
