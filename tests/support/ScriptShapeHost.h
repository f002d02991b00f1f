#pragma once

#include "Platform/ScriptHost.h"
#include "Platform/WindowedBrowserAutomation.h"

#include <memory>

// A script host for tests: it understands the two script shapes the script-backed automation
// sends and carries them out on browsers seen through their windows (the simulated ones, or a
// real bridge), as a desktop that takes scripts would.
class ScriptShapeHost : public ScriptHost
{
public:
    explicit ScriptShapeHost(std::shared_ptr<WindowedBrowserAutomation> automation);

    // None for a text that is not one of the two shapes.
    std::optional<Script> createScript(const QString& source) override;
    // Reading: "" with no window, else the address. Setting: false with no window, else true
    // once the browser took the address. A browser that cannot be reached is an error.
    Result<ScriptValue> execute(const Script& script) override;

private:
    std::shared_ptr<WindowedBrowserAutomation> m_automation;
};
