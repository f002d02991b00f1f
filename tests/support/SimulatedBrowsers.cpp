/*
 * Keeps a Browser record per bundle identifier, holding its windows (front first), its error texts
 * and its response delay. Each of the three automation calls first logs itself in m_calls. It then
 * goes through answering, which adds the delay to the running total and sleeps only when real
 * delays are on, and checks errors before touching windows. Setters index the hash directly, so
 * opening a window or setting a failure for an identifier never added creates its browser, and
 * automates then reports it.
 */
#include "SimulatedBrowsers.h"

#include <QThread>

void SimulatedBrowsers::add(const QString& bundleID)
{
    // Inserting over an existing entry replaces it with a fresh browser, dropping its windows,
    // errors and delay.
    m_browsers.insert(bundleID, Browser{});
}

void SimulatedBrowsers::openWindow(const QString& bundleID, const QStringList& tabs, qsizetype activeTab)
{
    // Prepending puts the new window in front; activeTab is stored as given.
    m_browsers[bundleID].windows.prepend(Window{tabs, activeTab});
}

void SimulatedBrowsers::closeWindows(const QString& bundleID)
{
    m_browsers[bundleID].windows.clear();
}

void SimulatedBrowsers::navigate(const QString& bundleID, const QString& url)
{
    Browser& browser = m_browsers[bundleID];
    // With no window, the address opens one window holding just that tab.
    if (browser.windows.isEmpty())
        browser.windows.append(Window{{url}, 0});
    else
        browser.windows.first().tabs[browser.windows.first().activeTab] = url;
}

QString SimulatedBrowsers::shownURL(const QString& bundleID) const
{
    const auto browser = m_browsers.constFind(bundleID);
    if (browser == m_browsers.cend() || browser->windows.isEmpty())
        return {};
    const Window& front = browser->windows.first();
    // value gives an empty string for an active index outside the tabs.
    return front.tabs.value(front.activeTab);
}

const QList<SimulatedBrowsers::Window>& SimulatedBrowsers::windows(const QString& bundleID) const
{
    static const QList<Window> none;
    const auto browser = m_browsers.constFind(bundleID);
    return browser == m_browsers.cend() ? none : browser->windows;
}

void SimulatedBrowsers::fail(const QString& bundleID, const QString& error)
{
    m_browsers[bundleID].error = error;
}

void SimulatedBrowsers::failReading(const QString& bundleID, const QString& error)
{
    m_browsers[bundleID].readError = error;
}

void SimulatedBrowsers::failSetting(const QString& bundleID, const QString& error)
{
    m_browsers[bundleID].setError = error;
}

void SimulatedBrowsers::setResponseDelay(const QString& bundleID, std::chrono::milliseconds delay)
{
    m_browsers[bundleID].delay = delay;
}

SimulatedBrowsers::Browser* SimulatedBrowsers::answering(const QString& bundleID)
{
    const auto found = m_browsers.find(bundleID);
    if (found == m_browsers.end())
        return nullptr;
    m_totalDelay += found->delay;
    // The total grows even when no sleep happens, so tests can check elapsed time without waiting.
    if (m_realDelays && found->delay.count() > 0)
        QThread::msleep(found->delay.count());
    return &*found;
}

bool SimulatedBrowsers::automates(const QString& bundleID) const
{
    return m_browsers.contains(bundleID);
}

Result<int> SimulatedBrowsers::windowCount(const QString& bundleID)
{
    // Logged before the lookup, so calls to browsers that are not running appear in the list too.
    m_calls.append(QStringLiteral("count ") + bundleID);
    Browser* browser = answering(bundleID);
    if (!browser)
        return Result<int>::failure(QStringLiteral("application isn't running"));
    if (!browser->error.isEmpty())
        return Result<int>::failure(browser->error);
    return int(browser->windows.size());
}

Result<QString> SimulatedBrowsers::activeTabURL(const QString& bundleID)
{
    m_calls.append(QStringLiteral("read ") + bundleID);
    Browser* browser = answering(bundleID);
    if (!browser)
        return Result<QString>::failure(QStringLiteral("application isn't running"));
    // The general failure takes precedence over the read-only one when both are set.
    if (!browser->error.isEmpty() || !browser->readError.isEmpty())
        return Result<QString>::failure(browser->error.isEmpty() ? browser->readError : browser->error);
    if (browser->windows.isEmpty())
        return Result<QString>::failure(QStringLiteral("no window"));
    return shownURL(bundleID);
}

Result<void> SimulatedBrowsers::setActiveTabURL(const QString& bundleID, const QString& url)
{
    m_calls.append(QStringLiteral("set ") + bundleID + u' ' + url);
    Browser* browser = answering(bundleID);
    if (!browser)
        return Result<void>::failure(QStringLiteral("application isn't running"));
    if (!browser->error.isEmpty() || !browser->setError.isEmpty())
        return Result<void>::failure(browser->error.isEmpty() ? browser->setError : browser->error);
    // Setting never opens a window, so navigate below always replaces the front window's active
    // tab.
    if (browser->windows.isEmpty())
        return Result<void>::failure(QStringLiteral("no window"));
    navigate(bundleID, url);
    return Result<void>::success();
}
