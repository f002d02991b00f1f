/*
 * Accepts only script texts that ScriptShape can parse, and parses the text again on execution
 * because a Script carries just its source. A read becomes a front-tab address request on the
 * shared automation and a set becomes a front-tab address change. Each failure passes its error
 * text through unchanged, and the answer fills either the string or the boolean part of the value.
 */
#include "ScriptShapeHost.h"

#include "ScriptShape.h"

ScriptShapeHost::ScriptShapeHost(std::shared_ptr<WindowedBrowserAutomation> automation)
    : m_automation(std::move(automation))
{}

std::optional<Script> ScriptShapeHost::createScript(const QString& source)
{
    if (!ScriptShape::parse(source))
        return std::nullopt;
    return Script{source};
}

Result<ScriptValue> ScriptShapeHost::execute(const Script& script)
{
    const auto command = ScriptShape::parse(script.source);
    if (!command)
        return Result<ScriptValue>::failure(QStringLiteral("script not understood"));

    if (command->action == ScriptCommand::Action::ReadURL) {
        Result<QString> url = m_automation->frontTabURL(command->bundleIdentifier);
        if (!url)
            return Result<ScriptValue>::failure(url.error());
        return ScriptValue{std::move(url).value(), std::nullopt};
    }
    const Result<bool> set = m_automation->setFrontTabURL(command->bundleIdentifier, command->url);
    if (!set)
        return Result<ScriptValue>::failure(set.error());
    return ScriptValue{std::nullopt, set.value()};
}
