/*
 * Blocks listed sites in supported browsers by polling them and sending a matching tab to the
 * block page. A single-shot timer drives tick(), which checks accessibility trust and picks the
 * browsers to inspect. inspect() refreshes the rule set from the provider, reads the active tab's
 * address through browser automation or else by walking the accessibility tree, and redirects
 * through automation on a match. When the platform has a navigation interceptor, it gets the same
 * rules and asks decideNavigation() about each navigation it holds. Every outcome goes to the
 * event handler set by start().
 */
#include "AccessibilityBlocker.h"

#include "BlockPage.h"
#include "EngineLogging.h"
#include "URLDiscovery.h"

#include <algorithm>
#include <utility>

namespace {
// "[<browser>] <text>": how the engine's lines about one browser begin.
QString forBrowser(const QString& displayName, QStringView text)
{
    QString line;
    line.reserve(displayName.size() + text.size() + 2);
    line.append(u'[').append(displayName).append(u"] ").append(text);
    return line;
}

// Bounds of one accessibility lookup: elements entered across both passes, and levels below
// the window and below the application element.
constexpr int kWalkNodeBudget = 1500;
// Depth counts levels below the starting element: with depth 0 only that element itself is
// entered, because collectURLCandidates stops below zero.
constexpr int kWindowDepth = 16;
constexpr int kApplicationDepth = 12;

// Lower sorts first in accessibilityURL: text fields and combo boxes get 0, every other element
// gets 20.
constexpr int kAddressBarPriority = 0;
constexpr int kOtherElementPriority = 20;

// The block page itself, or any HTML data page, and the empty page are never judged.
bool isLeftAlone(const QString& address)
{
    // A prefix match, so every data:text/html URL is exempt; about:blank must match exactly.
    return address.startsWith(QStringLiteral("data:text/html")) || address == QStringLiteral("about:blank");
}

// Attribute reads by kind: a value of another kind counts as missing.
std::optional<QString> stringAttribute(AccessibilityTree& tree, AccessibilityElement element,
                                       const QString& name)
{
    const AccessibilityValue value = tree.attribute(element, name);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

std::optional<AccessibilityElement> elementAttribute(AccessibilityTree& tree, AccessibilityElement element,
                                                     const QString& name)
{
    const AccessibilityValue value = tree.attribute(element, name);
    // A null element counts as missing too, so no caller walks into one.
    if (const auto* found = std::get_if<AccessibilityElement>(&value); found && !found->isNull())
        return *found;
    return std::nullopt;
}

QList<AccessibilityElement> elementListAttribute(AccessibilityTree& tree, AccessibilityElement element,
                                                 const QString& name)
{
    AccessibilityValue value = tree.attribute(element, name);
    // The value is a local copy, so its list is moved out instead of copied.
    if (auto* list = std::get_if<QList<AccessibilityElement>>(&value))
        return std::move(*list);
    return {};
}

} // namespace

// Until start() replaces them, the provider returns no rules and events are dropped.
AccessibilityBlocker::AccessibilityBlocker(BlockerPlatform platform, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)), m_rulesProvider([] { return QList<BlockedSite>(); }),
      m_onEvent([](const AccessibilityBlockerEvent&) {})
{
    // Both handlers capture this, which is why the destructor resets them.
    if (m_platform.navigation) {
        m_platform.navigation->setHandlers(NavigationInterceptor::Handlers{
            [this](const QString& url) { return decideNavigation(url); },
            [this](const NavigationBlock& block) {
                qCInfo(lcAccessibility).noquote() << QStringLiteral("navigation held and blocked host=") +
                                                         block.hostname + QStringLiteral(", matched=") +
                                                         block.matchedDomain;
                send(AccessibilityBlockerEvent::blocked(block.url, block.hostname, block.matchedDomain));
            }});
    }
    // Single-shot, so each tick schedules the next only after it returns; stop() ends the chain by
    // clearing m_isMonitoring even while a tick is running.
    m_monitorTimer.setSingleShot(true);
    // The next period is kPollIntervalMs after a tick that saw a browser, and kIdlePollIntervalMs
    // otherwise.
    connect(&m_monitorTimer, &QTimer::timeout, this, [this] {
        tick();
        // The next tick is timed from the end of this one, so ticks never overlap.
        if (m_isMonitoring)
            scheduleNextTick(m_sawBrowser ? kPollIntervalMs : kIdlePollIntervalMs);
    });
}

AccessibilityBlocker::~AccessibilityBlocker()
{
    // The interceptor may outlive us.
    if (m_platform.navigation) {
        // Emptying the handlers drops the captured this pointer, and emptying the watched sites
        // leaves the interceptor with no rules to act on.
        m_platform.navigation->setHandlers({});
        m_platform.navigation->setWatchedSites({});
    }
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
    // A second start() while running only swaps the provider and the handler; no second tick chain
    // is started.
    if (m_isMonitoring)
        return;
    m_isMonitoring = true;
    // The first tick runs as soon as the loop gets control, without waiting a period.
    scheduleNextTick(0);
}

void AccessibilityBlocker::stop()
{
    // Stopping the timer cancels a pending tick, and from now on decideNavigation lets every
    // navigation through.
    m_isMonitoring = false;
    m_monitorTimer.stop();
    if (m_platform.navigation)
        m_platform.navigation->setWatchedSites({});
    // Watched again from the first tick after a new start.
    m_ruleSet = RuleSet();
    m_hasUnreportedRules = false;
}

void AccessibilityBlocker::refreshRules(const QList<BlockedSite>& rules)
{
    // The rules are marked for the next report and handed to the interceptor only when update()
    // reports a change.
    if (!m_ruleSet.update(rules))
        return;
    m_hasUnreportedRules = true;
    if (m_platform.navigation)
        m_platform.navigation->setWatchedSites(m_ruleSet.rules());
}

// Answers the interceptor for one navigation: no block while stopped or for an exempt URL;
// otherwise the rules are refreshed first, so the verdict uses the provider's current list.
std::optional<NavigationBlock> AccessibilityBlocker::decideNavigation(const QString& url)
{
    if (!m_isMonitoring || isLeftAlone(url))
        return std::nullopt;
    // A copy is called, as in inspect(), because the provider may replace itself through start().
    const RulesProvider rulesProvider = m_rulesProvider;
    refreshRules(rulesProvider());
    // A URL that normalizes to no address, or to an address without a host, is let through.
    const std::optional<QString> address = URLDiscovery::normalizedURLCandidate(url);
    const std::optional<QString> host = address ? URLDiscovery::hostname(*address) : std::nullopt;
    if (!host)
        return std::nullopt;
    const BlockedSite* matched = m_ruleSet.firstMatch(*host);
    if (!matched)
        return std::nullopt;
    // The block page is built from the normalized address and the rule's domain, not the host, so
    // every host that one rule matches reports that same domain.
    return NavigationBlock{*address, *host, matched->domain,
                           BlockPage::blockPageURL(*address, matched->domain)};
}

bool AccessibilityBlocker::isSupportedBrowser(const std::optional<RunningApplication>& application) const
{
    // An application counts only with a bundle identifier that the automation layer drives, so one
    // without an identifier is never inspected.
    return application && application->bundleIdentifier &&
           m_platform.automation->automates(*application->bundleIdentifier);
}

void AccessibilityBlocker::scheduleNextTick(int delayMs)
{
    m_monitorTimer.start(delayMs);
}

void AccessibilityBlocker::tick()
{
    // Reset first, so that every early return below leaves the next period at the idle interval.
    m_sawBrowser = false;
    // Without accessibility trust nothing is inspected, and this event is sent again on every tick
    // until trust is granted.
    if (!m_platform.accessibility->isProcessTrusted()) {
        send(AccessibilityBlockerEvent::permissionMissing());
        return;
    }

    QList<RunningApplication> browsers;
    const auto frontmost = m_platform.workspace->frontmostApplication();
    // A frontmost supported browser is inspected alone; all running supported browsers are
    // inspected only when the front application is something else.
    if (isSupportedBrowser(frontmost)) {
        browsers.append(*frontmost);
    } else {
        for (const RunningApplication& application : m_platform.workspace->runningApplications()) {
            if (isSupportedBrowser(application))
                browsers.append(application);
        }
    }

    if (browsers.isEmpty()) {
        // The log names the front application, or "无" when there is none or it has no name.
        const QString name =
            frontmost && frontmost->localizedName ? *frontmost->localizedName : QStringLiteral("无");
        qCDebug(lcAccessibility).noquote() << QStringLiteral("前台应用非支持浏览器：") + name;
        return;
    }
    m_sawBrowser = true;
    for (const RunningApplication& browser : browsers)
        inspect(browser);
}

void AccessibilityBlocker::inspect(const RunningApplication& browser)
{
    if (!browser.bundleIdentifier)
        return;
    // A browser without a localized name is named by its bundle identifier.
    const QString displayName = browser.localizedName.value_or(*browser.bundleIdentifier);
    // Copies of the closures are called, so that an owner may replace them through start()
    // from inside them.
    const RulesProvider rulesProvider = m_rulesProvider;
    const QList<BlockedSite> rules = rulesProvider();

    // The summary and the index follow the list; an unchanged list keeps both, and its summary
    // is then the one last reported. Copied: a navigation judged while this tick waits on a
    // browser may replace the rule set.
    refreshRules(rules);
    const QString summary = m_ruleSet.summary();
    // std::exchange clears the flag whatever follows; a summary is reported only when the rules
    // changed since the last report and the new summary differs from the one last sent.
    if (std::exchange(m_hasUnreportedRules, false) && summary != m_lastRulesSummary) {
        m_lastRulesSummary = summary;
        const QString message = forBrowser(displayName, u"active rules count=") +
                                QString::number(rules.size()) + QStringLiteral(": ") +
                                (summary.isEmpty() ? QStringLiteral("none") : summary);
        qCDebug(lcAccessibility).noquote() << message;
        send(AccessibilityBlockerEvent::debug(message));
    }

    // With no rules, nothing is read from the browser at all.
    if (rules.isEmpty()) {
        qCDebug(lcAccessibility).noquote() << forBrowser(displayName, u"屏蔽未启用或规则为空");
        send(AccessibilityBlockerEvent::debug(QStringLiteral("屏蔽未启用或规则为空")));
        return;
    }

    const std::optional<QString> address = activeTabAddress(browser);
    // A failed read is reported again on every tick for as long as it lasts.
    if (!address) {
        qCDebug(lcAccessibility).noquote() << forBrowser(displayName, u"无法读取当前 URL（检查自动化权限）");
        send(AccessibilityBlockerEvent::debug(
            forBrowser(displayName, u"无法读取 URL，请确认已允许自动化权限")));
        return;
    }
    if (isLeftAlone(*address))
        return;

    const std::optional<QString> host = URLDiscovery::hostname(*address);
    if (!host) {
        qCDebug(lcAccessibility).noquote() << forBrowser(displayName, u"无法解析域名：") + *address;
        return;
    }

    // The first matching rule decides, and its domain appears in both the log line and the block
    // page.
    const BlockedSite* matched = m_ruleSet.firstMatch(*host);
    const QString rulesCount = QString::number(rules.size());

    if (!matched) {
        const QString message = forBrowser(displayName, u"allow host=") + *host +
                                QStringLiteral(", rules count=") + rulesCount + QStringLiteral(": ") +
                                summary;
        qCDebug(lcAccessibility).noquote() << message;
        send(AccessibilityBlockerEvent::debug(message));
        return;
    }

    const QString message = forBrowser(displayName, u"block host=") + *host + QStringLiteral(", matched=") +
                            matched->domain + QStringLiteral(", rules count=") + rulesCount +
                            QStringLiteral(": ") + summary;
    qCInfo(lcAccessibility).noquote() << message;
    send(AccessibilityBlockerEvent::debug(message));

    // Copied before the automation call, because a navigation judged while this call waits may
    // replace the rule set that matched points into.
    const QString matchedDomain = matched->domain;
    const QString blockPage = BlockPage::blockPageURL(*address, matchedDomain);
    // The block is reported only when the browser took the new address; a failed script or a
    // browser without a window gives a debug line instead.
    if (setActiveTabURLByAutomation(*browser.bundleIdentifier, blockPage)) {
        send(AccessibilityBlockerEvent::blocked(*address, *host, matchedDomain));
    } else {
        send(AccessibilityBlockerEvent::debug(
            forBrowser(displayName, u"跳转屏蔽页失败，请确认浏览器自动化权限")));
    }
}

void AccessibilityBlocker::send(const AccessibilityBlockerEvent& event)
{
    // Called through a copy, so a handler that calls start() and replaces m_onEvent is not
    // destroyed while it runs.
    const EventHandler onEvent = m_onEvent;
    onEvent(event);
}

std::optional<QString> AccessibilityBlocker::activeTabAddress(const RunningApplication& browser)
{
    // Automation is tried first: its answer is returned as it is when exempt, normalized
    // otherwise, and an answer that does not normalize falls through to the accessibility tree.
    if (browser.bundleIdentifier) {
        if (const auto scripted = activeTabURLByAutomation(*browser.bundleIdentifier)) {
            if (isLeftAlone(*scripted))
                return scripted;
            if (auto normalized = URLDiscovery::normalizedURLCandidate(*scripted))
                return normalized;
        }
    }
    // While the user types into a field its text is not an address yet.
    if (isTextFieldFocused(browser))
        return std::nullopt;
    return accessibilityURL(browser);
}

bool AccessibilityBlocker::isTextFieldFocused(const RunningApplication& browser)
{
    AccessibilityTree& tree = *m_platform.accessibility;
    const AccessibilityElement application = tree.applicationElement(browser.processIdentifier);
    // An application without a focused element counts as not typing, so the tree is walked.
    const auto focused = elementAttribute(tree, application, QStringLiteral("AXFocusedUIElement"));
    if (!focused)
        return false;
    const auto role = stringAttribute(tree, *focused, QStringLiteral("AXRole"));
    return role && (*role == QLatin1String("AXTextField") || *role == QLatin1String("AXComboBox") ||
                    *role == QLatin1String("AXSearchField"));
}

std::optional<QString> AccessibilityBlocker::activeTabURLByAutomation(const QString& bundleID)
{
    // A failed script is logged and treated as no answer, so the caller falls back to the
    // accessibility tree.
    const Result<QString> result = m_platform.automation->frontTabURL(bundleID);
    if (!result) {
        qCDebug(lcAccessibility).noquote() << QStringLiteral("浏览器脚本读取 URL 失败（") + bundleID +
                                                  QStringLiteral("）：") + result.error();
        return std::nullopt;
    }
    // A browser without a window answers "".
    const QString url = result.value().trimmed();
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QString> AccessibilityBlocker::accessibilityURL(const RunningApplication& browser)
{
    AccessibilityTree& tree = *m_platform.accessibility;
    const AccessibilityElement application = tree.applicationElement(browser.processIdentifier);

    // The focused window is preferred; without one, the first listed window is walked, and with no
    // window at all only the application walk runs.
    std::optional<AccessibilityElement> window =
        elementAttribute(tree, application, QStringLiteral("AXFocusedWindow"));
    if (!window) {
        const QList<AccessibilityElement> windows =
            elementListAttribute(tree, application, QStringLiteral("AXWindows"));
        if (!windows.isEmpty())
            window = windows.first();
    }

    // The visited set is shared by both walks, so the application walk does not enter the window's
    // elements again.
    QSet<quint64> visitedIDs;
    int remainingNodes = kWalkNodeBudget;
    QList<URLCandidate> candidates;
    if (window)
        candidates += collectURLCandidates(*window, kWindowDepth, visitedIDs, remainingNodes);
    // The whole application is searched only when the window held nothing, within what is
    // left of the same budget.
    if (candidates.isEmpty())
        candidates += collectURLCandidates(application, kApplicationDepth, visitedIDs, remainingNodes);

    // Address bars first; among equals, the one met first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const URLCandidate& a, const URLCandidate& b) { return a.priority < b.priority; });
    // Returns the first sorted candidate that is exempt or has a host, so a text that normalizes
    // without a host is skipped; e.g. a priority-20 title met first still loses to a priority-0
    // field value.
    for (const URLCandidate& candidate : std::as_const(candidates)) {
        if (isLeftAlone(candidate.value) || URLDiscovery::hostname(candidate.value))
            return candidate.value;
    }
    return std::nullopt;
}

// A depth-first walk that returns candidates in visiting order, each element's own texts before
// its children's, so the stable sort keeps that order within a priority.
QList<AccessibilityBlocker::URLCandidate>
AccessibilityBlocker::collectURLCandidates(AccessibilityElement element, int maxDepth,
                                           QSet<quint64>& visitedIDs, int& remainingNodes)
{
    // Stops on a spent depth or budget before touching the tree; a budget of 1 enters exactly one
    // element.
    if (maxDepth < 0 || remainingNodes <= 0)
        return {};
    AccessibilityTree& tree = *m_platform.accessibility;
    // Elements are told apart by their identity hash, so one reached through several parents, or
    // through a cycle, is entered once.
    const quint64 identity = tree.identityHash(element);
    if (visitedIDs.contains(identity))
        return {};
    visitedIDs.insert(identity);
    --remainingNodes;

    const auto role = stringAttribute(tree, element, QStringLiteral("AXRole"));
    const int priority =
        role && (*role == QLatin1String("AXTextField") || *role == QLatin1String("AXComboBox"))
            ? kAddressBarPriority
            : kOtherElementPriority;

    QList<URLCandidate> candidates;
    // Each of the three texts that normalizes to a URL becomes a candidate with the element's
    // priority, so one element can add up to three.
    for (const QString& name :
         {QStringLiteral("AXValue"), QStringLiteral("AXTitle"), QStringLiteral("AXDescription")}) {
        if (const auto text = stringAttribute(tree, element, name)) {
            if (auto value = URLDiscovery::normalizedURLCandidate(*text))
                candidates.append(URLCandidate{std::move(*value), priority});
        }
    }
    // Visible children are mostly the same elements again; the visited set skips those.
    for (const QString& name : {QStringLiteral("AXChildren"), QStringLiteral("AXVisibleChildren")}) {
        for (const AccessibilityElement child : elementListAttribute(tree, element, name))
            candidates += collectURLCandidates(child, maxDepth - 1, visitedIDs, remainingNodes);
    }
    return candidates;
}

bool AccessibilityBlocker::setActiveTabURLByAutomation(const QString& bundleID, const QString& url)
{
    // A failed script is logged and gives false, the same answer as a browser without a window, so
    // the caller can tell them apart only through the log.
    const Result<bool> result = m_platform.automation->setFrontTabURL(bundleID, url);
    if (!result) {
        qCDebug(lcAccessibility).noquote() << QStringLiteral("浏览器脚本跳转屏蔽页失败（") + bundleID +
                                                  QStringLiteral("）：") + result.error();
        return false;
    }
    // False when the browser had no window.
    return result.value();
}
