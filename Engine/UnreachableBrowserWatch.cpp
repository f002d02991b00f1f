/*
 * Tracks each running browser by process id across passes and decides when to notify the user
 * about a browser that no route reaches, and when to terminate it. check rebuilds the watched
 * table on every pass from the workspace's current applications and carries over each process's
 * earlier state, so a process that has ended drops out. tell then applies two grace periods: one
 * from first sight to the notice, and one from the latest notice to termination. The notice and
 * the termination each happen only when the notifier or the terminate callback is present.
 * unreachable lists whatever tell has marked as notified.
 */
#include "UnreachableBrowserWatch.h"

#include "EngineLogging.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
QString nameOf(const RunningApplication& browser)
{
    // A browser without a localized name is shown under a generic translated fallback name.
    return browser.localizedName.value_or(QCoreApplication::translate("UnreachableBrowserWatch", "浏览器"));
}
} // namespace

UnreachableBrowserWatch::UnreachableBrowserWatch(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{}

QString UnreachableBrowserWatch::summary()
{
    return QCoreApplication::translate("UnreachableBrowserWatch", "有浏览器无法拦截");
}

QString UnreachableBrowserWatch::body(const RunningApplication& browser, bool closes)
{
    const QString lead =
        QCoreApplication::translate("UnreachableBrowserWatch",
                                    "Tarnwall 无法连接到正在运行的 %1，其中打开的网站不会被屏蔽。")
            .arg(nameOf(browser));
    return lead +
           (closes ? QCoreApplication::translate("UnreachableBrowserWatch",
                                                 "它将在 10 秒后关闭，下次打开时会恢复标签页。")
                   : QCoreApplication::translate("UnreachableBrowserWatch", "请按使用说明连接该浏览器。"));
}

QString UnreachableBrowserWatch::restartBody(const RunningApplication& browser, bool closes)
{
    const QString lead = QCoreApplication::translate("UnreachableBrowserWatch",
                                                     "%1 在严格模式的限制写入前已启动，需重新打开才会受到限制。")
                             .arg(nameOf(browser));
    return lead + (closes ? QCoreApplication::translate("UnreachableBrowserWatch",
                                                        "它将在 10 秒后关闭，下次打开时会恢复标签页。")
                          : QCoreApplication::translate("UnreachableBrowserWatch", "请关闭后重新打开。"));
}

bool UnreachableBrowserWatch::needsRestart(const RunningApplication& browser) const
{
    return std::any_of(
        m_dependencies.routes.cbegin(), m_dependencies.routes.cend(),
        [&browser](const std::shared_ptr<BrowserRoute>& route) { return route->needsRestart(browser); });
}

bool UnreachableBrowserWatch::isReached(const RunningApplication& browser) const
{
    return std::any_of(
        m_dependencies.routes.cbegin(), m_dependencies.routes.cend(),
        [&browser](const std::shared_ptr<BrowserRoute>& route) { return route->reaches(browser); });
}

void UnreachableBrowserWatch::check(qint64 nowMs, bool rulesInForce, bool closes)
{
    // Dropping all state means that when rules come back into force, every browser starts its
    // grace period again from that pass.
    if (!rulesInForce) {
        m_watched.clear();
        return;
    }
    QHash<qint64, Watched> next;
    for (const RunningApplication& browser : m_dependencies.workspace->runningApplications()) {
        Watched fresh;
        fresh.browser = browser;
        fresh.firstSeenMs = nowMs;
        // A process already watched keeps its firstSeenMs and flags, and a new process id starts
        // its grace period at nowMs.
        Watched watched = m_watched.value(browser.processIdentifier, fresh);
        // Once reached, a browser stays reached for as long as this process runs, unless what
        // is in force changed in a way it takes in only when it starts again.
        watched.needsRestart = needsRestart(browser);
        // needsRestart is asked on every pass and overrides reached, while isReached is asked only
        // until it first answers true.
        if (watched.needsRestart)
            watched.reached = false;
        else if (!watched.reached)
            watched.reached = isReached(browser);
        // A browser that was already sent a termination is never told of or terminated again.
        if (!watched.reached && !watched.closed)
            tell(watched, nowMs, closes);
        next.insert(browser.processIdentifier, watched);
    }
    // Replacing the table rather than merging it drops the processes that are no longer running.
    m_watched = std::move(next);
}

void UnreachableBrowserWatch::tell(Watched& watched, qint64 nowMs, bool closes)
{
    const RunningApplication& browser = watched.browser;
    // Example: a browser first seen at 0 is not told of before a pass at 10000 or later.
    if (nowMs - watched.firstSeenMs < kGraceMs)
        return;
    // A browser first told of without closing is told again before it is closed.
    if (!watched.notifiedAtMs || (closes && !watched.toldOfClosing)) {
        // Reached on the first notice, and once more when closes turns true after a notice that
        // did not mention closing.
        if (m_dependencies.notifier) {
            m_dependencies.notifier->notify(summary(), watched.needsRestart ? restartBody(browser, closes)
                                                                             : body(browser, closes));
        }
        // This is set even without a notifier, so a watch that only lists browsers still reports
        // this one. A repeated notice also restarts the closing grace from here.
        watched.notifiedAtMs = nowMs;
        watched.toldOfClosing = closes;
        qCWarning(lcAccessibility).noquote()
            << QStringLiteral("无法连接到浏览器 ") + nameOf(browser) + QStringLiteral("（进程 ") +
                   QString::number(browser.processIdentifier) + QStringLiteral("）");
        return;
    }
    // Example: told with closing at 10000, the browser is terminated on the first pass at 20000 or
    // later. If closing is first announced at 15000, termination comes at 25000 or later.
    if (!closes || !m_dependencies.terminate || nowMs - *watched.notifiedAtMs < kGraceMs)
        return;
    // The flag is set before the request is sent, so a failed delivery is logged but not retried.
    watched.closed = true;
    const bool sent = m_dependencies.terminate(browser.processIdentifier);
    qCWarning(lcAccessibility).noquote()
        << (sent ? QStringLiteral("已关闭无法连接的浏览器 ") : QStringLiteral("未能关闭无法连接的浏览器 ")) +
               nameOf(browser) + QStringLiteral("（进程 ") + QString::number(browser.processIdentifier) +
               QStringLiteral("）");
}

QList<RunningApplication> UnreachableBrowserWatch::unreachable() const
{
    QList<RunningApplication> told;
    for (const Watched& watched : m_watched) {
        if (watched.notifiedAtMs)
            told.append(watched.browser);
    }
    // QHash iteration order is unspecified, so the list is sorted to give a stable process-id
    // order.
    std::sort(told.begin(), told.end(), [](const RunningApplication& a, const RunningApplication& b) {
        return a.processIdentifier < b.processIdentifier;
    });
    return told;
}
