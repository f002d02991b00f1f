#pragma once

#include "Platform/ScriptHost.h"

// Stands in until browsers can be driven: every script reports that automation is missing.
class UnavailableScriptHost : public ScriptHost
{
public:
    std::optional<Script> createScript(const QString& source) override { return Script{source}; }
    ScriptResult execute(const Script&) override
    {
        return ScriptResult::failure(QStringLiteral("browser automation not available"));
    }
};
