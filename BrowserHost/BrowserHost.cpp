#include "BrowserHost.h"

#include "ConnectedBrowserWorkspace.h"
#include "ExtensionBrowserAutomation.h"
#include "HostLogging.h"
#include "Platform/ScriptShapeHost.h"

#include <QPointer>

BrowserHost::BrowserHost(Dependencies dependencies, ExtensionSession* session, QObject* parent)
    : QObject(parent), m_store(std::move(dependencies.store)),
      m_activityLogStore(std::move(dependencies.activityLogStore)), m_clock(std::move(dependencies.clock)),
      m_calendar(std::move(dependencies.calendar)),
      m_interceptor(std::make_shared<ExtensionNavigationInterceptor>(session))
{
    BlockerPlatform platform{
        std::make_shared<ConnectedBrowserWorkspace>(std::move(dependencies.browser)),
        std::move(dependencies.accessibility),
        std::make_shared<ScriptShapeHost>(std::make_shared<ExtensionBrowserAutomation>(session)),
        m_interceptor,
    };
    m_blocker = std::make_unique<AccessibilityBlocker>(std::move(platform));
    m_timer.setInterval(kReloadIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &BrowserHost::reload);
}

void BrowserHost::start()
{
    reload();
    m_timer.start();
}

void BrowserHost::reload()
{
    Result<std::optional<BlockConfigurationSnapshot>> loaded = m_store->loadSnapshotIfChanged();
    if (!loaded) {
        qCCritical(lcBrowserHost).noquote() << QStringLiteral("加载配置失败：") + loaded.error();
        return;
    }
    if (loaded.value())
        m_snapshot = std::move(*std::move(loaded).value());
    if (!m_snapshot || m_blocker->isMonitoring())
        return;

    // The first configuration read: from now on the engine keeps the browser's rules.
    QPointer<BrowserHost> self(this);
    auto rules = [self] {
        return self && self->m_snapshot
                   ? self->m_snapshot->effectiveBlockedSites(self->m_clock->now(), self->m_calendar())
                   : QList<BlockedSite>();
    };
    // The engine tells the browser of a different list only, and starts from none: an empty
    // first list must still replace the rules the browser kept from an earlier run.
    if (rules().isEmpty())
        m_interceptor->setWatchedSites({});
    m_blocker->start(rules, [self](const AccessibilityBlockerEvent& event) {
        if (self)
            self->record(event);
    });
}

void BrowserHost::record(const AccessibilityBlockerEvent& event)
{
    if (event.kind != AccessibilityBlockerEvent::Kind::Blocked)
        return;
    m_activityLogStore->recordLater(
        this, [clock = m_clock] { return clock->now(); }, event.hostname, event.matchedDomain,
        [](const QString& error) {
            qCCritical(lcBrowserHost).noquote() << QStringLiteral("记录拦截事件失败：") + error;
        });
}
