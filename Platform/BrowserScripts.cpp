/*
 * Builds the text of the read and set automation scripts for a bundle identifier: a fixed script
 * for Safari, a template for any Chromium-family identifier, and none for other browsers. The set
 * script embeds the address through stringLiteral, so quotes and backslashes in it cannot end the
 * literal early. The exact text, spacing included, must stay in step with the shapes that
 * ScriptShape::parse accepts.
 */
#include "BrowserScripts.h"

#include "Shared/BrowserCatalog.h"

namespace {

// The macOS desktop's own browser, which the Linux table does not list.
const QString kSafari = QStringLiteral("com.apple.Safari");

const QString kTellPrefix = QStringLiteral("tell application id \"");
// Every set script ends by returning true, which is reached only when a window existed and the
// address was set.
const QString kSetEnding = QStringLiteral("\n    return true\nend tell");

} // namespace

std::optional<QString> BrowserScripts::readActiveTabURL(const QString& bundleID)
{
    if (bundleID == kSafari) {
        return QStringLiteral("tell application id \"com.apple.Safari\"\n"
                              "    if (count of windows) = 0 then return \"\"\n"
                              "    return URL of current tab of front window\n"
                              "end tell");
    }
    // The Chromium template differs from the Safari script in the identifier and in the words
    // "active tab".
    if (BrowserCatalog::isChromiumFamily(bundleID)) {
        return kTellPrefix + bundleID +
               QStringLiteral("\"\n"
                              "    if (count of windows) = 0 then return \"\"\n"
                              "    return URL of active tab of front window\n"
                              "end tell");
    }
    // No script here also makes ScriptBrowserAutomation::automates answer false for this browser.
    return std::nullopt;
}

std::optional<QString> BrowserScripts::setActiveTabURL(const QString& bundleID, const QString& url)
{
    // Both branches use the escaped form, which ScriptShape::unescapeLiteral reverses.
    const QString literal = stringLiteral(url);
    if (bundleID == kSafari) {
        return QStringLiteral("tell application id \"com.apple.Safari\"\n"
                              "    if (count of windows) = 0 then return false\n"
                              "    set URL of current tab of front window to ") +
               literal + kSetEnding;
    }
    if (BrowserCatalog::isChromiumFamily(bundleID)) {
        return kTellPrefix + bundleID +
               QStringLiteral("\"\n"
                              "    if (count of windows) = 0 then return false\n"
                              "    set URL of active tab of front window to ") +
               literal + kSetEnding;
    }
    return std::nullopt;
}

// Example: a"b\c becomes a"b\\c, then a\"b\\c, and is finally wrapped as "a\"b\\c".
QString BrowserScripts::stringLiteral(const QString& text)
{
    QString body = text;
    // Backslashes first, so that those added before quotes are not doubled again.
    body.replace(u'\\', QStringLiteral("\\\\"));
    body.replace(u'"', QStringLiteral("\\\""));
    return u'"' + body + u'"';
}
