#pragma once

#include "ExtensionSession.h"
#include "Platform/WindowedBrowserAutomation.h"

#include <QPointer>

// The engine's browser automation for the one browser whose extension this host serves. The
// tabs are what the extension last reported, so reading the active tab never waits on the
// browser; setting it sends the extension one message.
class ExtensionBrowserAutomation : public WindowedBrowserAutomation
{
public:
    // `browser`: the identifier of the browser that started the host, the only one it reaches.
    ExtensionBrowserAutomation(ExtensionSession* session, QString browser);

    bool automates(const QString& bundleIdentifier) const override;

    Result<int> windowCount(const QString& bundleIdentifier) override;
    Result<QString> activeTabURL(const QString& bundleIdentifier) override;
    Result<void> setActiveTabURL(const QString& bundleIdentifier, const QString& url) override;

private:
    QPointer<ExtensionSession> m_session;
    QString m_browser;
};
