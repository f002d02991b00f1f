/*
 * Answers the engine's browser-automation calls from the tabs the session last reported, and turns
 * an address change into one navigate message. Each call fails with the same error once the
 * session is gone or closed. The bundle identifier passed to each call is ignored; only
 * automates() compares it.
 */
#include "ExtensionBrowserAutomation.h"

#include <QSet>

namespace {
Result<void> unreachable()
{
    return Result<void>::failure(QStringLiteral("the extension is not connected"));
}
} // namespace

ExtensionBrowserAutomation::ExtensionBrowserAutomation(ExtensionSession* session, QString browser)
    : m_session(session), m_browser(std::move(browser))
{}

bool ExtensionBrowserAutomation::automates(const QString& bundleIdentifier) const
{
    return bundleIdentifier == m_browser;
}

Result<int> ExtensionBrowserAutomation::windowCount(const QString&)
{
    if (!m_session || m_session->isClosed())
        return Result<int>::failure(unreachable().error());
    // Windows are counted as distinct window ids among the reported tabs: tabs in windows 3, 3 and
    // 7 give 2, and no tabs give 0.
    QSet<qint64> windows;
    for (const ExtensionProtocol::Tab& tab : m_session->tabs())
        windows.insert(tab.windowId);
    return Result<int>(int(windows.size()));
}

Result<QString> ExtensionBrowserAutomation::activeTabURL(const QString&)
{
    if (!m_session || m_session->isClosed())
        return Result<QString>::failure(unreachable().error());
    const auto tab = m_session->activeTab();
    // A browser with no active tab gives an empty address, not an error.
    return Result<QString>(tab ? tab->url : QString());
}

Result<void> ExtensionBrowserAutomation::setActiveTabURL(const QString&, const QString& url)
{
    if (!m_session || m_session->isClosed())
        return unreachable();
    const auto tab = m_session->activeTab();
    if (!tab)
        return Result<void>::failure(QStringLiteral("the browser has no tab"));
    if (!m_session->send(ExtensionProtocol::navigate(tab->id, url)))
        return Result<void>::failure(QStringLiteral("the address could not be sent to the extension"));
    // Recorded only after the message went out, so reads of the active tab see the new address
    // before the extension reports it.
    m_session->expectTabURL(tab->id, url);
    return Result<void>::success();
}
