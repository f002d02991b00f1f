#pragma once

#include <QString>

#include <optional>

// The automation scripts the script-backed automation sends. Safari calls the tab "current
// tab", the Chromium family of the browser table "active tab"; any other browser gets no script.
namespace BrowserScripts {
// Returns the address of the front window's active tab, or "" when there is no window.
std::optional<QString> readActiveTabURL(const QString& bundleID);
// Loads the address in the front window's active tab; returns true, or false with no window.
std::optional<QString> setActiveTabURL(const QString& bundleID, const QString& url);
// The text as a double-quoted string literal: backslashes doubled first, then quotes escaped.
QString stringLiteral(const QString& text);
} // namespace BrowserScripts
