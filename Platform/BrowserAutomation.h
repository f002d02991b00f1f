#pragma once

#include "Shared/Result.h"

#include <QString>

// What the engine asks of a browser, named by its identifier in the browser table: the address
// of its front window's active tab, and to load another address there.
class BrowserAutomation
{
public:
    virtual ~BrowserAutomation() = default;

    // Whether this automation reaches the browser at all; the engine inspects no other.
    virtual bool automates(const QString& bundleIdentifier) const = 0;
    // The address, or "" when the browser has no window. A browser that cannot be reached is
    // an error.
    virtual Result<QString> frontTabURL(const QString& bundleIdentifier) = 0;
    // True once the browser took the address, false when it has no window.
    virtual Result<bool> setFrontTabURL(const QString& bundleIdentifier, const QString& url) = 0;
};
