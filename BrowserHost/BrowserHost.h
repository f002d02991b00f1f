#pragma once

#include "ExtensionNavigationInterceptor.h"
#include "ExtensionSession.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Clock.h"
#include "Shared/ConfigurationStore.h"
#include "TarnwallApp/Services/AccessibilityBlocker.h"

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
        std::unique_ptr<ConfigurationStore> store;
        std::unique_ptr<ActivityLogStore> activityLogStore;
        std::shared_ptr<const Clock> clock;
        std::function<Calendar()> calendar;
        // The browser that started the host, as the engine names it.
        RunningApplication browser;
        // The engine's accessibility reader: the host has none to offer but must be trusted.
        std::shared_ptr<AccessibilityTree> accessibility;
    };

    static constexpr int kReloadIntervalMs = 1000;

    BrowserHost(Dependencies dependencies, ExtensionSession* session, QObject* parent = nullptr);

    // Reads the configuration; once it has been read, blocks by it. While it cannot be read,
    // nothing is sent and the browser keeps the rules it last received.
    void start();
    void reload();

    AccessibilityBlocker& blocker() { return *m_blocker; }

private:
    void record(const AccessibilityBlockerEvent& event);

    std::unique_ptr<ConfigurationStore> m_store;
    std::unique_ptr<ActivityLogStore> m_activityLogStore;
    std::shared_ptr<const Clock> m_clock;
    std::function<Calendar()> m_calendar;
    std::shared_ptr<ExtensionNavigationInterceptor> m_interceptor;
    std::unique_ptr<AccessibilityBlocker> m_blocker;
    std::optional<BlockConfigurationSnapshot> m_snapshot;
    QTimer m_timer;
};
