#pragma once

#include "Shared/Result.h"

#include <QString>

#include <optional>

// A script created from source text, ready to run.
struct Script
{
    QString source;
};

// What a script that ran gave back: its string and Boolean values, where the result has them.
struct ScriptValue
{
    std::optional<QString> text;
    std::optional<bool> flag;
};

// Runs automation scripts on a desktop whose browsers take them (the script-backed
// BrowserAutomation's facility). Scripts execute synchronously: the caller waits for the
// browser's answer.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // None when the source cannot be used.
    virtual std::optional<Script> createScript(const QString& source) = 0;
    virtual Result<ScriptValue> execute(const Script& script) = 0;
};
