#pragma once

#include "Platform/BlockerPlatform.h"
#include "SimulatedAccessibilityTree.h"
#include "SimulatedBrowsers.h"
#include "SimulatedScriptHost.h"
#include "SimulatedWorkspace.h"

#include <memory>

// The bundle identifiers of the browsers the engine supports.
namespace BrowserID {
inline const QString safari = QStringLiteral("com.apple.Safari");
inline const QString chrome = QStringLiteral("com.google.Chrome");
inline const QString edge = QStringLiteral("com.microsoft.edgemac");
inline const QString brave = QStringLiteral("com.brave.Browser");
inline const QString opera = QStringLiteral("com.operasoftware.Opera");
} // namespace BrowserID

// A desktop for the engine to work on in tests: running applications, browsers with windows
// and tabs reached through the script-backed automation and its real script texts, and
// accessibility trees built to order.
class SimulatedDesktop
{
public:
    SimulatedDesktop();

    SimulatedWorkspace& workspace() { return *m_workspace; }
    SimulatedAccessibilityTree& accessibility() { return *m_accessibility; }
    SimulatedBrowsers& browsers() { return *m_browsers; }
    SimulatedScriptHost& scriptHost() { return *m_scriptHost; }

    // The engine's view of this desktop; shares its state.
    BlockerPlatform blockerPlatform() const;

    // An application, listed after those already running, with a fresh process id.
    RunningApplication launch(std::optional<QString> bundleID, std::optional<QString> name);
    // A browser with one window whose tab shows the address.
    RunningApplication launchBrowser(const QString& bundleID, const QString& name, const QString& url);
    void bringToFront(const RunningApplication& application);
    void clearFrontmost();
    // The root of the application's accessibility tree.
    AccessibilityElement applicationElement(const RunningApplication& application);

private:
    std::shared_ptr<SimulatedWorkspace> m_workspace;
    std::shared_ptr<SimulatedAccessibilityTree> m_accessibility;
    std::shared_ptr<SimulatedBrowsers> m_browsers;
    std::shared_ptr<SimulatedScriptHost> m_scriptHost;
    qint64 m_nextProcessIdentifier = 1001;
};
