/*
 * Passes scripts to the shape interpreter over the browsers and records each source before running
 * it. When set to answer nothing, successes become an empty ScriptValue and failures pass through.
 */
#include "SimulatedScriptHost.h"

SimulatedScriptHost::SimulatedScriptHost(std::shared_ptr<WindowedBrowserAutomation> browsers)
    : m_interpreter(std::move(browsers))
{}

std::optional<Script> SimulatedScriptHost::createScript(const QString& source)
{
    return m_interpreter.createScript(source);
}

Result<ScriptValue> SimulatedScriptHost::execute(const Script& script)
{
    m_executedSources.append(script.source);
    Result<ScriptValue> result = m_interpreter.execute(script);
    if (m_answersNothing && result)
        return ScriptValue{};
    return result;
}
