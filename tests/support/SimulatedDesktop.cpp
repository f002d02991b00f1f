/*
 * Builds the test desktop from four shared parts and hands the engine a platform built over those
 * same objects, so whatever a test changes through workspace(), browsers() or accessibility() is
 * what the engine sees. The script host is built over the browsers, and the platform's browser
 * automation goes through that host. Each launch is appended to the workspace.
 */
#include "SimulatedDesktop.h"

#include "Platform/ScriptBrowserAutomation.h"

SimulatedDesktop::SimulatedDesktop()
    : m_workspace(std::make_shared<SimulatedWorkspace>()),
      m_accessibility(std::make_shared<SimulatedAccessibilityTree>()),
      m_browsers(std::make_shared<SimulatedBrowsers>()),
      m_scriptHost(std::make_shared<SimulatedScriptHost>(m_browsers))
{}

BlockerPlatform SimulatedDesktop::blockerPlatform() const
{
    return BlockerPlatform{m_workspace, m_accessibility,
                           std::make_shared<ScriptBrowserAutomation>(m_scriptHost)};
}

RunningApplication SimulatedDesktop::launch(std::optional<QString> bundleID, std::optional<QString> name)
{
    // The post-increment hands out process ids 1001, 1002, … in launch order; the counter only
    // grows, so an id is never handed out twice.
    const RunningApplication application{std::move(bundleID), std::move(name), m_nextProcessIdentifier++};
    m_workspace->addApplication(application);
    return application;
}

RunningApplication SimulatedDesktop::launchBrowser(const QString& bundleID, const QString& name,
                                                   const QString& url)
{
    m_browsers->add(bundleID);
    m_browsers->openWindow(bundleID, {url});
    return launch(bundleID, name);
}

void SimulatedDesktop::bringToFront(const RunningApplication& application)
{
    m_workspace->setFrontmost(application.processIdentifier);
}

void SimulatedDesktop::clearFrontmost()
{
    m_workspace->setFrontmost(std::nullopt);
}

AccessibilityElement SimulatedDesktop::applicationElement(const RunningApplication& application)
{
    return m_accessibility->applicationElement(application.processIdentifier);
}
