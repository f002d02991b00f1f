#pragma once

#include "Platform/BrowserAutomation.h"

// An automation that sees a browser's windows and tabs (the debugging protocol, the extension,
// the simulated desktop): the engine's two questions are composed from a count of the windows
// and the active tab of the front one, and the calls of one question share one look.
class WindowedBrowserAutomation : public BrowserAutomation
{
public:
    Result<QString> frontTabURL(const QString& bundleIdentifier) final;
    Result<bool> setFrontTabURL(const QString& bundleIdentifier, const QString& url) final;

    // Bracket the calls of one question, so that an implementation can share one look at the
    // browser and one time limit between them. Calls outside a question stand alone.
    virtual void beginLook(const QString& bundleIdentifier) { Q_UNUSED(bundleIdentifier); }
    virtual void endLook() {}

    virtual Result<int> windowCount(const QString& bundleIdentifier) = 0;
    // The address of the active tab of the front window.
    virtual Result<QString> activeTabURL(const QString& bundleIdentifier) = 0;
    virtual Result<void> setActiveTabURL(const QString& bundleIdentifier, const QString& url) = 0;
};
