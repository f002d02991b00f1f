#pragma once

#include "ExtensionSession.h"
#include "Platform/BrowserAutomation.h"

#include <QPointer>

// The engine's browser automation for the one browser whose extension this host serves. The
// tabs are what the extension last reported, so reading the active tab never waits on the
// browser; setting it sends the extension one message.
class ExtensionBrowserAutomation : public BrowserAutomation
{
public:
    explicit ExtensionBrowserAutomation(ExtensionSession* session);

    Result<int> windowCount(const QString& bundleIdentifier) override;
    Result<QString> activeTabURL(const QString& bundleIdentifier) override;
    Result<void> setActiveTabURL(const QString& bundleIdentifier, const QString& url) override;

private:
    QPointer<ExtensionSession> m_session;
};
