/*
 * Builds one program's blocking from its dependencies and routes what the blockers report: each
 * handle tells the program's observer first, then records in the activity log when a store exists.
 * The browser watch is only passed through.
 */
#include "EngineHost.h"

#include "Engine/ApplicationClosingReport.h"

#include <QPointer>

// m_blocker is built from m_platform after it was moved in, which holds because m_platform is
// declared before m_blocker.
EngineHost::EngineHost(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_platform(std::move(dependencies.platform)),
      m_activityLogStore(std::move(dependencies.activityLogStore)), m_clock(std::move(dependencies.clock)),
      m_notifier(std::move(dependencies.notifier)), m_browserWatch(std::move(dependencies.browserWatch)),
      m_blocker(m_platform)
{
    // Without a process table no application blocker exists, so start skips it and
    // applicationBlocker() returns null.
    if (dependencies.processes)
        m_applicationBlocker =
            std::make_unique<ApplicationBlocker>(std::move(dependencies.processes), m_clock);
}

void EngineHost::start(InForce inForce)
{
    // The closures hold a guarded pointer, so a report that comes after the host is destroyed is
    // dropped.
    QPointer<EngineHost> self(this);
    m_blocker.start(std::move(inForce.rules), [self](const AccessibilityBlockerEvent& event) {
        if (self)
            self->handle(event);
    });
    // Applications are closed only with both a process table and an applications provider.
    if (m_applicationBlocker && inForce.applications) {
        m_applicationBlocker->start(std::move(inForce.applications),
                                    [self](const ApplicationClosing& closing) {
                                        if (self)
                                            self->handle(closing);
                                    });
    }
}

void EngineHost::handle(const AccessibilityBlockerEvent& event)
{
    if (m_observers.onBlockerEvent)
        m_observers.onBlockerEvent(event);
    // Only Blocked events are recorded; debug and permission events reach the observer alone.
    if (event.kind != AccessibilityBlockerEvent::Kind::Blocked || !m_activityLogStore)
        return;
    // Recorded from the event loop once the engine's tick has returned, at the moment the unit
    // runs; dropped if the host is gone by then. The address is not kept.
    m_activityLogStore->recordLater(
        this, [clock = m_clock] { return clock->now(); }, event.hostname, event.matchedDomain,
        [onFailure = m_observers.onBlockRecordFailure](const QString& error) {
            if (onFailure)
                onFailure(error);
        });
}

void EngineHost::handle(const ApplicationClosing& closing)
{
    if (m_observers.onClosing)
        m_observers.onClosing(closing);
    if (!m_activityLogStore)
        return;
    // The time is taken when the closing is handled, not when its record completes.
    ApplicationClosingReport::report(*m_activityLogStore, m_notifier.get(), this, closing, m_clock->now(),
                                     [onFailure = m_observers.onClosingRecordFailure](const QString& error) {
                                         if (onFailure)
                                             onFailure(error);
                                     });
}

void EngineHost::watchBrowsers(qint64 nowMs, bool rulesInForce, bool closes)
{
    // Without a watch nothing is checked, and unreachableBrowsers returns an empty list.
    if (m_browserWatch)
        m_browserWatch->check(nowMs, rulesInForce, closes);
}

QList<RunningApplication> EngineHost::unreachableBrowsers() const
{
    return m_browserWatch ? m_browserWatch->unreachable() : QList<RunningApplication>();
}
