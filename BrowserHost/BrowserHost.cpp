#include "BrowserHost.h"

#include "ConnectedBrowserWorkspace.h"
#include "ExtensionBrowserAutomation.h"
#include "HostLogging.h"

#include <QPointer>

BrowserHost::BrowserHost(Dependencies dependencies, ExtensionSession* session, QObject* parent)
    : QObject(parent), m_store(std::move(dependencies.store)), m_clock(dependencies.engine.clock),
      m_calendar(std::move(dependencies.calendar)),
      m_interceptor(std::make_shared<ExtensionNavigationInterceptor>(session))
{
    const QString browser = dependencies.browser.bundleIdentifier.value_or(QString());
    BlockerPlatform& platform = dependencies.engine.platform;
    platform.workspace = std::make_shared<ConnectedBrowserWorkspace>(std::move(dependencies.browser));
    platform.automation = std::make_shared<ExtensionBrowserAutomation>(session, browser);
    platform.navigation = m_interceptor;
    m_engine = std::make_unique<EngineHost>(std::move(dependencies.engine));
    EngineHost::Observers observers;
    observers.onBlockRecordFailure = [](const QString& error) {
        qCCritical(lcBrowserHost).noquote() << QStringLiteral("记录拦截事件失败：") + error;
    };
    m_engine->setObservers(std::move(observers));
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
    if (!m_snapshot || m_engine->isStarted())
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
    m_engine->start(EngineHost::InForce{rules, {}});
}
