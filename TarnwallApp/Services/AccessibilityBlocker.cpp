/*
 * Runs a poll loop on a single-shot timer that is re-armed after each pass. Each `tick` first
 * checks the accessibility trust, then gathers browsers whose identifier is in the supported set:
 * only the frontmost one if it qualifies, otherwise every running one. It calls `inspect` for each
 * browser found. `inspect` asks the rules provider for the rules, logs a sorted summary of their
 * domains only when it differs from the last one, and reports when there are no rules. Results
 * leave only through the event handler. `start` supplies that handler and the provider; until then
 * both are no-ops.
 */
#include "AccessibilityBlocker.h"

#include "EngineLogging.h"
#include "Platform/linux/LinuxPlatform.h"

#include <algorithm>

// Delegates to the second constructor with the platform services from `LinuxPlatform`.
AccessibilityBlocker::AccessibilityBlocker(QObject* parent)
    : AccessibilityBlocker(LinuxPlatform::blockerPlatform(), parent)
{
}

// The default provider returns no rules and the default handler drops events, so `tick` can be
// called before `start`.
AccessibilityBlocker::AccessibilityBlocker(BlockerPlatform platform, QObject* parent)
    : QObject(parent),
      m_platform(std::move(platform)),
      m_supportedBrowserBundleIDs{QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome"),
                                  QStringLiteral("com.microsoft.edgemac"), QStringLiteral("com.brave.Browser"),
                                  QStringLiteral("com.operasoftware.Opera")},
      m_rulesProvider([] { return QList<BlockedSite>(); }),
      m_onEvent([](const AccessibilityBlockerEvent&) {})
{
    // Single-shot: the lambda below re-arms it only after `tick` returns.
    m_monitorTimer.setSingleShot(true);
    connect(&m_monitorTimer, &QTimer::timeout, this, [this] {
        tick();
        // The next tick is timed from the end of this one, so ticks never overlap.
        if (m_isMonitoring)
            scheduleNextTick(kPollIntervalMs);
    });
}

bool AccessibilityBlocker::isTrusted() const
{
    return m_platform.accessibility->isProcessTrusted();
}

void AccessibilityBlocker::requestPermissionPrompt()
{
    m_platform.accessibility->requestTrustPrompt();
}

void AccessibilityBlocker::start(RulesProvider rulesProvider, EventHandler onEvent)
{
    m_rulesProvider = std::move(rulesProvider);
    m_onEvent = std::move(onEvent);
    // A second `start` while running only swaps the closures; no second loop is started.
    if (m_isMonitoring)
        return;
    m_isMonitoring = true;
    // The first tick runs as soon as the loop gets control, without waiting a period.
    scheduleNextTick(0);
}

void AccessibilityBlocker::stop()
{
    // The flag is cleared first. If `stop` runs from inside a tick's handler, the timeout lambda
    // sees false afterwards and does not re-arm.
    m_isMonitoring = false;
    m_monitorTimer.stop();
}

void AccessibilityBlocker::scheduleNextTick(int delayMs)
{
    m_monitorTimer.start(delayMs);
}

void AccessibilityBlocker::tick()
{
    // Without trust, each tick, four times a second, reports `permissionMissing` and does nothing
    // else.
    if (!m_platform.accessibility->isProcessTrusted()) {
        m_onEvent(AccessibilityBlockerEvent::permissionMissing());
        return;
    }

    QList<RunningApplication> browsers;
    const auto frontmost = m_platform.workspace->frontmostApplication();
    // A supported frontmost browser is the only one inspected; otherwise every supported browser
    // that is running is inspected.
    if (frontmost && frontmost->bundleIdentifier && m_supportedBrowserBundleIDs.contains(*frontmost->bundleIdentifier)) {
        browsers.append(*frontmost);
    } else {
        for (const RunningApplication& application : m_platform.workspace->runningApplications()) {
            if (application.bundleIdentifier && m_supportedBrowserBundleIDs.contains(*application.bundleIdentifier))
                browsers.append(application);
        }
    }

    if (browsers.isEmpty()) {
        // The frontmost application is asked again only to name it in the log, with "无" when there
        // is none or it has no name.
        const auto again = m_platform.workspace->frontmostApplication();
        const QString name = again && again->localizedName ? *again->localizedName : QStringLiteral("无");
        qCDebug(lcAccessibility).noquote() << QStringLiteral("前台应用非支持浏览器：") + name;
        return;
    }
    for (const RunningApplication& browser : browsers)
        inspect(browser);
}

void AccessibilityBlocker::inspect(const RunningApplication& browser)
{
    // A browser without an identifier is skipped.
    if (!browser.bundleIdentifier)
        return;
    // The localized name is preferred; otherwise the bundle identifier is used.
    const QString displayName = browser.localizedName.value_or(*browser.bundleIdentifier);
    // The rules are fetched anew for each browser on each tick.
    const QList<BlockedSite> rules = m_rulesProvider();

    QStringList domains;
    domains.reserve(rules.size());
    for (const BlockedSite& rule : rules)
        domains.append(rule.domain);
    // Plain code-point order, duplicates kept.
    std::sort(domains.begin(), domains.end());
    // For example, domains "b.com" and "a.com" give "a.com, b.com". One last summary is shared by
    // all browsers, so a set that does not change is logged only once.
    const QString summary = domains.join(QStringLiteral(", "));
    if (summary != m_lastRulesSummary) {
        m_lastRulesSummary = summary;
        const QString message = u'[' + displayName + QStringLiteral("] active rules count=") +
                                QString::number(rules.size()) + QStringLiteral(": ") +
                                (summary.isEmpty() ? QStringLiteral("none") : summary);
        qCDebug(lcAccessibility).noquote() << message;
        m_onEvent(AccessibilityBlockerEvent::debug(message));
    }

    // Reported on every tick while no rule exists.
    if (rules.isEmpty()) {
        qCDebug(lcAccessibility).noquote() << u'[' + displayName + QStringLiteral("] 屏蔽未启用或规则为空");
        m_onEvent(AccessibilityBlockerEvent::debug(QStringLiteral("屏蔽未启用或规则为空")));
        return;
    }

    // Reading the tab, deciding and redirecting follow here.
}
