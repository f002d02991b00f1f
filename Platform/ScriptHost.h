#pragma once

#include <QString>

#include <optional>

// A script created from source text, ready to run.
struct Script
{
    QString source;
};

// What running a script gave: on success, its string and Boolean values where the result has
// them; on failure, a description of the error.
struct ScriptResult
{
    bool succeeded = false;
    std::optional<QString> stringValue;
    std::optional<bool> booleanValue;
    QString errorDescription;

    static ScriptResult success(std::optional<QString> text, std::optional<bool> flag)
    {
        return ScriptResult{true, std::move(text), flag, QString()};
    }
    static ScriptResult failure(QString description)
    {
        return ScriptResult{false, std::nullopt, std::nullopt, std::move(description)};
    }
};

// Runs the automation scripts that read and set a browser's address. Scripts execute
// synchronously: the caller waits for the browser's answer.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // None when the source cannot be used.
    virtual std::optional<Script> createScript(const QString& source) = 0;
    virtual ScriptResult execute(const Script& script) = 0;
};
