#pragma once

#include <QString>

#include <optional>

// The two scripts the engine sends, recognised from their source text:
//
//   tell application id "<bundle id>"
//       if (count of windows) = 0 then return ""
//       return URL of active tab of front window
//   end tell
//
//   tell application id "<bundle id>"
//       if (count of windows) = 0 then return false
//       set URL of active tab of front window to "<address>"
//       return true
//   end tell
//
// ("current tab" in place of "active tab" is the other browser family's word for it.)
struct ScriptCommand
{
    enum class Action
    {
        ReadURL,
        SetURL,
    };

    Action action = Action::ReadURL;
    QString bundleIdentifier;
    // "active" or "current", as the script wrote it.
    QString tabWord;
    // SetURL: the address, with the string literal's escapes undone.
    QString url;

    friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

namespace ScriptShape {
// None when the text is not exactly one of the two shapes.
std::optional<ScriptCommand> parse(const QString& source);
// Undoes the literal escaping: "\\" stands for a backslash, "\"" for a double quote. None for
// a quote or a backslash that is not escaped.
std::optional<QString> unescapeLiteral(QStringView quotedBody);
} // namespace ScriptShape
