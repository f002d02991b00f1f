/*
 * Answers window and tab questions about a browser by pooling the tab lists of every running
 * process that shares its bundle identifier. Each process gets one DevToolsBrowser, created the
 * first time tabsOf sees it and dropped by look once the process is no longer running. A connected
 * browser answers from the tabs it has already reported; an unconnected one starts connecting, and
 * the question fails for now. Between beginLook and endLook, view keeps the first look for that
 * bundle, so every call of one question sees the same tabs. Navigation handlers and watched sites
 * are stored here and passed to every browser's guard, whether it exists already or is created
 * later.
 */
#include "DevToolsBrowserAutomation.h"

#include "Platform/linux/DevToolsLogging.h"
#include "Shared/BrowserCatalog.h"

#include <QSet>
#include <QStringList>

DevToolsBrowserAutomation::DevToolsBrowserAutomation(std::shared_ptr<Workspace> workspace,
                                                     DevToolsEndpointLocator locator)
    : m_workspace(std::move(workspace)), m_locator(std::move(locator))
{}

DevToolsBrowserAutomation::~DevToolsBrowserAutomation() = default;

bool DevToolsBrowserAutomation::automates(const QString& bundleIdentifier) const
{
    return BrowserCatalog::isChromiumFamily(bundleIdentifier);
}

void DevToolsBrowserAutomation::beginLook(const QString& bundleIdentifier)
{
    // Only marks the question; the look itself is taken by the first call of view for this bundle.
    m_lookBundle = bundleIdentifier;
    m_lookView.reset();
}

void DevToolsBrowserAutomation::endLook()
{
    m_lookBundle.reset();
    m_lookView.reset();
}

Result<int> DevToolsBrowserAutomation::windowCount(const QString& bundleIdentifier)
{
    const Result<View> seen = view(bundleIdentifier);
    if (!seen)
        return Result<int>::failure(seen.error());
    return seen->windowCount;
}

Result<QString> DevToolsBrowserAutomation::activeTabURL(const QString& bundleIdentifier)
{
    const Result<View> seen = view(bundleIdentifier);
    if (!seen)
        return Result<QString>::failure(seen.error());
    // Processes that answered but reported no tab give an empty address, not a failure.
    if (!seen->activeTab)
        return QString();
    return seen->activeTab->url;
}

Result<void> DevToolsBrowserAutomation::setActiveTabURL(const QString& bundleIdentifier, const QString& url)
{
    const Result<View> seen = view(bundleIdentifier);
    if (!seen)
        return Result<void>::failure(seen.error());
    if (!seen->activeTab)
        return Result<void>::failure(QStringLiteral("the browser has no tab"));
    // The cached look can be older than the connection: if that process's connection has dropped
    // since, or its entry is gone, the navigation fails here instead of being posted.
    DevToolsBrowser* browser = connectedBrowser(seen->activeTab->processIdentifier);
    if (!browser)
        return Result<void>::failure(QStringLiteral("the browser closed the connection"));
    return browser->navigate(seen->activeTab->targetId, url);
}

void DevToolsBrowserAutomation::setHandlers(Handlers handlers)
{
    // Stored so that browsers created later by tabsOf get the same handlers; existing browsers are
    // updated now.
    m_navigationHandlers = std::move(handlers);
    for (const auto& entry : m_browsers)
        entry.second->navigationGuard().setHandlers(m_navigationHandlers);
}

void DevToolsBrowserAutomation::setWatchedSites(const QList<BlockedSite>& sites)
{
    m_watchedSites = sites;
    for (const auto& entry : m_browsers)
        entry.second->navigationGuard().setWatchedSites(m_watchedSites);
}

DevToolsBrowser* DevToolsBrowserAutomation::connectedBrowser(qint64 processIdentifier) const
{
    const auto it = m_browsers.find(processIdentifier);
    // Null both for an unknown process and for one whose connection is not open, so a caller gets
    // a browser only while commands can be posted to it.
    return it != m_browsers.end() && it->second->isConnected() ? it->second.get() : nullptr;
}

Result<DevToolsBrowserAutomation::View> DevToolsBrowserAutomation::view(const QString& bundleIdentifier)
{
    // Only the bundle named in beginLook is cached; any other bundle, and every call made outside
    // a look, gets a fresh look. A failed look is cached too, so all calls of one question report
    // the same failure.
    if (m_lookBundle != bundleIdentifier)
        return look(bundleIdentifier);
    if (!m_lookView)
        m_lookView = look(bundleIdentifier);
    return *m_lookView;
}

Result<QList<DevToolsBrowser::Tab>> DevToolsBrowserAutomation::tabsOf(const RunningApplication& application)
{
    using R = Result<QList<DevToolsBrowser::Tab>>;
    const qint64 pid = application.processIdentifier;
    // operator[] inserts an empty pointer for a process not seen before, and the block below fills
    // it, so each running process has exactly one browser.
    auto& browser = m_browsers[pid];
    if (!browser) {
        browser = std::make_unique<DevToolsBrowser>(pid);
        browser->navigationGuard().setHandlers(m_navigationHandlers);
        browser->navigationGuard().setWatchedSites(m_watchedSites);
    }
    // Answers from tabs already reported; nothing is sent to the browser here.
    if (browser->isConnected())
        return browser->pageTabs();

    // A browser that failed is left alone until its back-off ends: one started without the
    // switch is looked at again every few seconds, not four times a second.
    if (!browser->mayTry())
        return R::failure(browser->problem());
    // Looked for again on every attempt: a browser announces its port a moment after it starts.
    const Result<DevToolsEndpoint> endpoint = m_locator.locate(pid);
    if (!endpoint) {
        // Counted against the back-off like a failed attempt, so a process with no endpoint is not
        // read from /proc again on every look.
        browser->noteFailure(endpoint.error());
        return R::failure(endpoint.error());
    }
    // Answered by a later look, once connected.
    browser->connectTo(endpoint.value());
    // problem() is empty before the first failure, so a first attempt reports that it is
    // connecting; later attempts report the last reason the connection failed.
    return R::failure(browser->problem().isEmpty() ? QStringLiteral("connecting to the browser")
                                                   : browser->problem());
}

Result<DevToolsBrowserAutomation::View> DevToolsBrowserAutomation::look(const QString& bundleIdentifier)
{
    const QList<RunningApplication> running = m_workspace->runningApplications();

    // Connections of browsers that have ended go with them; a restarted browser is a new process.
    QSet<qint64> alive;
    for (const RunningApplication& application : running)
        alive.insert(application.processIdentifier);
    // Pruned on every look, whatever bundle is asked about, so ended processes of other browsers
    // are dropped here too.
    std::erase_if(m_browsers, [&](const auto& entry) { return !alive.contains(entry.first); });

    struct SeenTab
    {
        qint64 processIdentifier;
        DevToolsBrowser::Tab tab;
    };
    QList<SeenTab> tabs;
    QStringList problems;
    bool anyReached = false;
    for (const RunningApplication& application : running) {
        if (application.bundleIdentifier != bundleIdentifier)
            continue;
        // For example "Name (process 4242): " followed by that process's reason.
        const QString name = application.localizedName.value_or(bundleIdentifier) +
                             QStringLiteral(" (process ") + QString::number(application.processIdentifier) +
                             QStringLiteral("): ");
        const Result<QList<DevToolsBrowser::Tab>> pages = tabsOf(application);
        if (!pages) {
            problems.append(name + pages.error());
            continue;
        }
        // One reachable process is enough for an answer; the others' problems are only logged at
        // debug level.
        anyReached = true;
        for (const DevToolsBrowser::Tab& tab : pages.value())
            tabs.append(SeenTab{application.processIdentifier, tab});
    }

    if (!anyReached) {
        // No process of the bundle at all means not running; if every process failed, their
        // problems are joined with "; ".
        if (problems.isEmpty())
            return Result<View>::failure(QStringLiteral("the browser is not running"));
        return Result<View>::failure(problems.join(QStringLiteral("; ")));
    }
    if (!problems.isEmpty())
        qCDebug(lcDevTools).noquote() << problems.join(QStringLiteral("; "));

    View view;
    const SeenTab* chosen = nullptr;
    // Tabs are in process order, each process's tabs most recently active first. A visible tab
    // counts one window; the first visible tab is chosen unless a later one has the focus and the
    // chosen one does not. Example: A visible, B visible and focused, C hidden gives windowCount 2
    // and B.
    for (const SeenTab& seen : tabs) {
        if (!seen.tab.isVisible)
            continue;
        ++view.windowCount;
        if (!chosen || (seen.tab.hasFocus && !chosen->tab.hasFocus))
            chosen = &seen;
    }
    if (!chosen && !tabs.isEmpty()) {
        // Every window minimised, or no tab has reported yet: the most recently active.
        chosen = &tabs.first();
        view.windowCount = 1;
    }
    if (chosen)
        view.activeTab = ActiveTab{chosen->processIdentifier, chosen->tab.targetId, chosen->tab.url};
    return view;
}
