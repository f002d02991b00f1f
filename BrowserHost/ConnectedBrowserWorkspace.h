#pragma once

#include "Platform/Workspace.h"

// The host's view of the desktop: only the browser that started it, which is the one its
// engine looks at.
class ConnectedBrowserWorkspace : public Workspace
{
public:
    explicit ConnectedBrowserWorkspace(RunningApplication browser) : m_browser(std::move(browser)) {}

    std::optional<RunningApplication> frontmostApplication() override { return m_browser; }
    QList<RunningApplication> runningApplications() override { return {m_browser}; }
    // The host opens nothing on the desktop.
    bool openURL(const QString&) override { return false; }

private:
    RunningApplication m_browser;
};
