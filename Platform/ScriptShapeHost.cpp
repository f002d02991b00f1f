/*
 * Acts as a script host that accepts only the shapes ScriptShape parses and carries each one out
 * through the automation: it counts windows first, then reads or sets the active tab's address.
 * Its results mirror what the scripts would return: an empty text on a read with no window, and
 * false on a set with no window.
 */
#include "ScriptShapeHost.h"

#include "Platform/ScriptShape.h"

ScriptShapeHost::ScriptShapeHost(std::shared_ptr<BrowserAutomation> automation)
    : m_automation(std::move(automation))
{
}

std::optional<Script> ScriptShapeHost::createScript(const QString& source)
{
    // Parsing here only validates the source, and execute parses it again because a Script keeps
    // only its source text.
    if (!ScriptShape::parse(source))
        return std::nullopt;
    return Script{source};
}

ScriptResult ScriptShapeHost::execute(const Script& script)
{
    const auto command = ScriptShape::parse(script.source);
    if (!command)
        return ScriptResult::failure(QStringLiteral("script not understood"));

    // The guard calls endScript on every return after beginScript, failures included.
    struct ScriptScope
    {
        BrowserAutomation& automation;
        ~ScriptScope() { automation.endScript(); }
    };
    // beginScript runs before the guard exists, so endScript follows only a script that has begun.
    m_automation->beginScript(command->bundleIdentifier);
    const ScriptScope scope{*m_automation};

    const Result<int> windows = m_automation->windowCount(command->bundleIdentifier);
    if (!windows)
        return ScriptResult::failure(windows.error());

    if (command->action == ScriptCommand::Action::ReadURL) {
        if (windows.value() == 0)
            return ScriptResult::success(QString(), std::nullopt);
        const Result<QString> url = m_automation->activeTabURL(command->bundleIdentifier);
        if (!url)
            return ScriptResult::failure(url.error());
        return ScriptResult::success(url.value(), std::nullopt);
    }

    // Set path: with no window it reports false without touching any tab, and on success it
    // reports true.
    if (windows.value() == 0)
        return ScriptResult::success(std::nullopt, false);
    const Result<void> set = m_automation->setActiveTabURL(command->bundleIdentifier, command->url);
    if (!set)
        return ScriptResult::failure(set.error());
    return ScriptResult::success(std::nullopt, true);
}
