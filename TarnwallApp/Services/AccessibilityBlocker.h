#pragma once

#include "AccessibilityBlockerEvent.h"
#include "Platform/BlockerPlatform.h"
#include "Shared/BlockedSite.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

// The blocking engine. Once started it polls four times a second: it picks the supported
// browsers, reads each one's active tab, and sends a tab whose host a rule covers to the
// block page. Everything runs on the thread that owns it, driven by its event loop.
class AccessibilityBlocker : public QObject
{
    Q_OBJECT

public:
    using RulesProvider = std::function<QList<BlockedSite>()>;
    using EventHandler = std::function<void(const AccessibilityBlockerEvent&)>;

    static constexpr int kPollIntervalMs = 250;

    // With the desktop's real services.
    explicit AccessibilityBlocker(QObject* parent = nullptr);
    explicit AccessibilityBlocker(BlockerPlatform platform, QObject* parent = nullptr);

    // Whether the process may read the browsers, asked anew on every call.
    bool isTrusted() const;
    void requestPermissionPrompt();

    // Stores both closures (replacing earlier ones) and starts the monitor loop unless it runs.
    void start(RulesProvider rulesProvider, EventHandler onEvent);
    void stop();
    bool isMonitoring() const { return m_isMonitoring; }

    const QSet<QString>& supportedBrowserBundleIDs() const { return m_supportedBrowserBundleIDs; }
    const QString& lastRulesSummary() const { return m_lastRulesSummary; }

    // One pass of the monitor loop. The loop calls it; tests may too.
    void tick();

private:
    void scheduleNextTick(int delayMs);
    void inspect(const RunningApplication& browser);

    BlockerPlatform m_platform;
    const QSet<QString> m_supportedBrowserBundleIDs;
    RulesProvider m_rulesProvider;
    EventHandler m_onEvent;
    QString m_lastRulesSummary;
    QTimer m_monitorTimer;
    bool m_isMonitoring = false;
};
