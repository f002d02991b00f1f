#pragma once

#include "Platform/NavigationInterceptor.h"
#include "Platform/WindowedBrowserAutomation.h"
#include "Platform/Workspace.h"
#include "Platform/linux/DevToolsBrowser.h"
#include "Platform/linux/DevToolsEndpointLocator.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>

// The browsers' automation interface on Linux: the Chromium-family browsers' DevTools protocol
// on loopback. Every running process of a browser (all that share its bundle identifier) is one
// application whose windows are the union of theirs. The front window's active tab is the
// visible tab that has the focus, else the first visible tab in the target list, else the first
// tab. There is one tab visible per window, so the visible tabs count the windows.
//
// Nothing waits on a browser: each browser is connected to in the background and kept up to
// date by its own reports, so a look answers from what they said, and a browser that does not
// answer (or refuses, or drops its connections) costs the others nothing; it is tried again
// after a back-off. The calls of one question share one look.
//
// It also holds the navigations of every browser it is connected to until the engine has judged
// them (see DevToolsNavigationGuard).
class DevToolsBrowserAutomation : public WindowedBrowserAutomation, public NavigationInterceptor
{
public:
    explicit DevToolsBrowserAutomation(std::shared_ptr<Workspace> workspace,
                                       DevToolsEndpointLocator locator = DevToolsEndpointLocator());
    ~DevToolsBrowserAutomation() override;

    // The Chromium family of the browser table.
    bool automates(const QString& bundleIdentifier) const override;
    void beginLook(const QString& bundleIdentifier) override;
    void endLook() override;
    Result<int> windowCount(const QString& bundleIdentifier) override;
    Result<QString> activeTabURL(const QString& bundleIdentifier) override;
    Result<void> setActiveTabURL(const QString& bundleIdentifier, const QString& url) override;

    void setHandlers(Handlers handlers) override;
    void setWatchedSites(const QList<BlockedSite>& sites) override;

    // The connection to a running browser, if one is open: for what else listens to it.
    DevToolsBrowser* connectedBrowser(qint64 processIdentifier) const;

private:
    struct ActiveTab
    {
        qint64 processIdentifier = 0;
        QString targetId;
        QString url;
    };
    struct View
    {
        int windowCount = 0;
        std::optional<ActiveTab> activeTab;
    };

    Result<View> view(const QString& bundleIdentifier);
    Result<View> look(const QString& bundleIdentifier);
    Result<QList<DevToolsBrowser::Tab>> tabsOf(const RunningApplication& application);

    std::shared_ptr<Workspace> m_workspace;
    DevToolsEndpointLocator m_locator;
    std::map<qint64, std::unique_ptr<DevToolsBrowser>> m_browsers;
    Handlers m_navigationHandlers;
    QList<BlockedSite> m_watchedSites;

    // The question being answered now, if any.
    std::optional<QString> m_lookBundle;
    std::optional<Result<View>> m_lookView;
};
