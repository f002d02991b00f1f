/*
 * Answers each BrowserAutomation question by building the matching BrowserScripts script, having
 * the script host create and execute it, and reading the text or flag from what comes back.
 */
#include "ScriptBrowserAutomation.h"

#include "Platform/BrowserScripts.h"

ScriptBrowserAutomation::ScriptBrowserAutomation(std::shared_ptr<ScriptHost> scripts)
    : m_scripts(std::move(scripts))
{}

bool ScriptBrowserAutomation::automates(const QString& bundleIdentifier) const
{
    // A browser counts as automated exactly when a read script exists for it, whether or not the
    // browser is running.
    return BrowserScripts::readActiveTabURL(bundleIdentifier).has_value();
}

// Three failures are folded into one Result: no script for the browser, the host rejecting the
// source, or an error from execution.
Result<ScriptValue> ScriptBrowserAutomation::run(const std::optional<QString>& source)
{
    if (!source)
        return Result<ScriptValue>::failure(QStringLiteral("no script for this browser"));
    const std::optional<Script> script = m_scripts->createScript(*source);
    if (!script)
        return Result<ScriptValue>::failure(QStringLiteral("the script could not be created"));
    return m_scripts->execute(*script);
}

Result<QString> ScriptBrowserAutomation::frontTabURL(const QString& bundleIdentifier)
{
    Result<ScriptValue> value = run(BrowserScripts::readActiveTabURL(bundleIdentifier));
    if (!value)
        return Result<QString>::failure(value.error());
    // No text at all reads as no window: there is no address to judge.
    return std::move(value).value().text.value_or(QString());
}

Result<bool> ScriptBrowserAutomation::setFrontTabURL(const QString& bundleIdentifier, const QString& url)
{
    const Result<ScriptValue> value = run(BrowserScripts::setActiveTabURL(bundleIdentifier, url));
    // A host error passes through unchanged. Only a successful run without a flag is turned into
    // false.
    if (!value)
        return Result<bool>::failure(value.error());
    // No Boolean at all counts as "not taken", as no window does.
    return value->flag.value_or(false);
}
