#pragma once

#include "Shared/Result.h"

#include <QString>

// What the browsers' automation interface can do, per browser (named by bundle identifier).
// A script host translates the engine's scripts into these calls.
class BrowserAutomation
{
public:
    virtual ~BrowserAutomation() = default;

    // Bracket the calls of one script, so that an implementation can share one look at the
    // browser and one time limit between them. Calls outside a script stand alone.
    virtual void beginScript(const QString& bundleIdentifier) { Q_UNUSED(bundleIdentifier); }
    virtual void endScript() {}

    virtual Result<int> windowCount(const QString& bundleIdentifier) = 0;
    // The address of the active tab of the front window.
    virtual Result<QString> activeTabURL(const QString& bundleIdentifier) = 0;
    virtual Result<void> setActiveTabURL(const QString& bundleIdentifier, const QString& url) = 0;
};
