#pragma once

#include "Platform/BrowserAutomation.h"
#include "Platform/ScriptHost.h"

#include <memory>

// The browsers reached through automation scripts (the desktop where browsers take scripts):
// each question is one script of BrowserScripts, run by the script host. It automates the
// browsers those scripts are written for.
class ScriptBrowserAutomation : public BrowserAutomation
{
public:
    explicit ScriptBrowserAutomation(std::shared_ptr<ScriptHost> scripts);

    bool automates(const QString& bundleIdentifier) const override;
    Result<QString> frontTabURL(const QString& bundleIdentifier) override;
    Result<bool> setFrontTabURL(const QString& bundleIdentifier, const QString& url) override;

private:
    Result<ScriptValue> run(const std::optional<QString>& source);

    std::shared_ptr<ScriptHost> m_scripts;
};
