#pragma once

#include "ScriptShapeHost.h"

#include <QStringList>

// The script host of the simulated desktop: the shared interpreter of the engine's script
// shapes in front of the simulated browsers. It keeps every script it ran, and can be told to
// answer with no value at all.
class SimulatedScriptHost : public ScriptHost
{
public:
    explicit SimulatedScriptHost(std::shared_ptr<WindowedBrowserAutomation> browsers);

    // Scripts that succeed carry neither a string nor a Boolean.
    void setAnswersNothing(bool nothing) { m_answersNothing = nothing; }
    // The sources of the scripts executed, in order.
    const QStringList& executedSources() const { return m_executedSources; }
    void clearExecutedSources() { m_executedSources.clear(); }

    std::optional<Script> createScript(const QString& source) override;
    Result<ScriptValue> execute(const Script& script) override;

private:
    ScriptShapeHost m_interpreter;
    QStringList m_executedSources;
    bool m_answersNothing = false;
};
