#pragma once

#include "AccessibilityBlockerEvent.h"
#include "Platform/BlockerPlatform.h"
#include "RuleSet.h"
#include "Shared/BlockedSite.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// The blocking engine. Once started it polls four times a second while a supported browser
// runs: it picks the supported browsers, reads each one's active tab, and sends a tab whose host
// a rule covers to the block page. With none running it only looks for one, twice a second: half
// the wake-ups of a desktop where no browser is open. Everything runs on the thread that owns it,
// driven by its event loop.
class AccessibilityBlocker : public QObject
{
    Q_OBJECT

public:
    using RulesProvider = std::function<QList<BlockedSite>()>;
    using EventHandler = std::function<void(const AccessibilityBlockerEvent&)>;

    static constexpr int kPollIntervalMs = 250;
    static constexpr int kIdlePollIntervalMs = 500;

    explicit AccessibilityBlocker(BlockerPlatform platform, QObject* parent = nullptr);
    ~AccessibilityBlocker() override;

    // Whether the process may read the browsers, asked anew on every call.
    bool isTrusted() const;
    void requestPermissionPrompt();

    // Stores both closures (replacing earlier ones) and starts the monitor loop unless it runs.
    void start(RulesProvider rulesProvider, EventHandler onEvent);
    void stop();
    bool isMonitoring() const { return m_isMonitoring; }

    const QString& lastRulesSummary() const { return m_lastRulesSummary; }

    // One pass of the monitor loop. The loop calls it; tests may too.
    void tick();

    // The same decision as a tick's, for an address a browser is about to load or has just
    // loaded: the rules in force now, first match wins, and the block page to show instead.
    // Nothing while the blocker is not monitoring.
    std::optional<NavigationBlock> decideNavigation(const QString& url);

    // An address-like text found in a browser's accessibility tree.
    struct URLCandidate
    {
        QString value;
        // 0 for an address bar (text field or combo box), 20 for anything else; lower wins.
        int priority = 0;
    };

private:
    void scheduleNextTick(int delayMs);
    void inspect(const RunningApplication& browser);
    void send(const AccessibilityBlockerEvent& event);
    // Takes the provider's list; when it differs, the index is rebuilt and whoever holds
    // navigations watches the new rules.
    void refreshRules(const QList<BlockedSite>& rules);

    // Whether the automation reaches this application, so that the engine inspects it.
    bool isSupportedBrowser(const std::optional<RunningApplication>& application) const;
    // The active tab's address: by the browser's automation, else from the accessibility tree
    // unless the user is typing into a field.
    std::optional<QString> activeTabAddress(const RunningApplication& browser);
    bool isTextFieldFocused(const RunningApplication& browser);
    std::optional<QString> activeTabURLByAutomation(const QString& bundleID);
    std::optional<QString> accessibilityURL(const RunningApplication& browser);
    QList<URLCandidate> collectURLCandidates(AccessibilityElement element, int maxDepth,
                                             QSet<quint64>& visitedIDs, int& remainingNodes);
    bool setActiveTabURLByAutomation(const QString& bundleID, const QString& url);

    BlockerPlatform m_platform;
    // Whether the last tick found a supported browser, which sets the pace of the next.
    bool m_sawBrowser = false;
    RulesProvider m_rulesProvider;
    EventHandler m_onEvent;
    QString m_lastRulesSummary;
    RuleSet m_ruleSet;
    // The rule set changed since a tick last compared its summary.
    bool m_hasUnreportedRules = false;
    QTimer m_monitorTimer;
    bool m_isMonitoring = false;
};
