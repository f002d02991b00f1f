#pragma once

#include "Platform/BrowserAutomation.h"
#include "Platform/ScriptHost.h"

#include <memory>

// A script host that understands the engine's two script shapes and carries them out through a
// browser automation interface: the simulated browsers in tests, the real ones on the desktop.
class ScriptShapeHost : public ScriptHost
{
public:
    explicit ScriptShapeHost(std::shared_ptr<BrowserAutomation> automation);

    // None for a text that is not one of the two shapes.
    std::optional<Script> createScript(const QString& source) override;
    // Reading: "" with no window, else the address. Setting: false with no window, else true
    // once the browser took the address. A browser that cannot be reached is an error.
    ScriptResult execute(const Script& script) override;

private:
    std::shared_ptr<BrowserAutomation> m_automation;
};
