#pragma once

#include "Engine/EngineHost.h"
#include "ExtensionNavigationInterceptor.h"
#include "ExtensionSession.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// The native host's work for one browser: it keeps the rules in force the way the agent does
// (the stored configuration re-read each second, the rules derived from it), and runs the
// blocking engine over the extension's session: the engine's decisions, block page and
// recording, with the browser itself holding navigations. It never writes the configuration.
class BrowserHost : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // The engine's activity log and clock, and of its ports the accessibility reader (the
        // host has none to offer but must be trusted); the host puts the browser's session
        // behind the others.
        EngineHost::Dependencies engine;
        std::unique_ptr<ConfigurationStore> store;
        std::function<Calendar()> calendar;
        // The browser that started the host, as the engine names it.
        RunningApplication browser;
    };

    static constexpr int kReloadIntervalMs = 1000;

    BrowserHost(Dependencies dependencies, ExtensionSession* session, QObject* parent = nullptr);

    // Reads the configuration; once it has been read, blocks by it. While it cannot be read,
    // nothing is sent and the browser keeps the rules it last received.
    void start();
    void reload();

    AccessibilityBlocker& blocker() { return m_engine->blocker(); }

private:
    std::unique_ptr<ConfigurationStore> m_store;
    std::shared_ptr<const Clock> m_clock;
    std::function<Calendar()> m_calendar;
    std::shared_ptr<ExtensionNavigationInterceptor> m_interceptor;
    std::unique_ptr<EngineHost> m_engine;
    std::optional<BlockConfigurationSnapshot> m_snapshot;
    QTimer m_timer;
};
