/*
 * Answers the engine's two browser questions from a window count and the front window's active
 * tab, inside one look that a scope object opens and closes. With no window, reading gives an
 * empty address and setting gives false without touching the tab. A failed count or a failed set
 * passes its error on.
 */
#include "WindowedBrowserAutomation.h"

namespace {
// Ends the look however the question ends.
struct LookScope
{
    LookScope(WindowedBrowserAutomation& automation, const QString& bundleIdentifier) : automation(automation)
    {
        automation.beginLook(bundleIdentifier);
    }
    // The destructor runs on every return path, the early failures included, so each beginLook is
    // matched by an endLook.
    ~LookScope() { automation.endLook(); }
    WindowedBrowserAutomation& automation;
};
} // namespace

Result<QString> WindowedBrowserAutomation::frontTabURL(const QString& bundleIdentifier)
{
    const LookScope look(*this, bundleIdentifier);
    const Result<int> windows = windowCount(bundleIdentifier);
    if (!windows)
        return Result<QString>::failure(windows.error());
    if (windows.value() == 0)
        return QString();
    return activeTabURL(bundleIdentifier);
}

Result<bool> WindowedBrowserAutomation::setFrontTabURL(const QString& bundleIdentifier, const QString& url)
{
    const LookScope look(*this, bundleIdentifier);
    const Result<int> windows = windowCount(bundleIdentifier);
    if (!windows)
        return Result<bool>::failure(windows.error());
    if (windows.value() == 0)
        return false;
    if (const Result<void> set = setActiveTabURL(bundleIdentifier, url); !set)
        return Result<bool>::failure(set.error());
    return true;
}
