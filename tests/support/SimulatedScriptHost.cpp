#include "SimulatedScriptHost.h"

SimulatedScriptHost::SimulatedScriptHost(std::shared_ptr<BrowserAutomation> browsers)
    : m_interpreter(std::move(browsers))
{}

std::optional<Script> SimulatedScriptHost::createScript(const QString& source)
{
    return m_interpreter.createScript(source);
}

ScriptResult SimulatedScriptHost::execute(const Script& script)
{
    m_executedSources.append(script.source);
    ScriptResult result = m_interpreter.execute(script);
    if (m_answersNothing && result.succeeded)
        return ScriptResult::success(std::nullopt, std::nullopt);
    return result;
}
