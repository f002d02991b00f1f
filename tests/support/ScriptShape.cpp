/*
 * Recognises the two script texts by pattern. The reading script must match a whole-text
 * expression. The setting script is matched up to its address literal, then checked for its fixed
 * ending, and the text between is unescaped by hand. Both capture the bundle identifier and the
 * tab word. Any other text, including one that differs only in whitespace, yields none.
 */
#include "ScriptShape.h"

#include <QRegularExpression>

namespace {
// What follows the address literal of the setting script.
const QString kSetEnding = QStringLiteral("\"\n"
                                          "    return true\n"
                                          "end tell");
} // namespace

std::optional<QString> ScriptShape::unescapeLiteral(QStringView body)
{
    QString text;
    text.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'"')
            return std::nullopt;
        if (c != u'\\') {
            text.append(c);
            continue;
        }
        // A backslash as the last character has nothing to escape. Example: the body a\"b yields
        // a"b, while a"b, a\n or a lone trailing backslash yields none.
        if (i + 1 >= body.size())
            return std::nullopt;
        const QChar next = body.at(++i);
        if (next != u'\\' && next != u'"')
            return std::nullopt;
        text.append(next);
    }
    return text;
}

std::optional<ScriptCommand> ScriptShape::parse(const QString& source)
{
    static const QRegularExpression readShape(
        QStringLiteral("\\Atell application id \"([^\"\\\\\\n]+)\"\\n"
                       "    if \\(count of windows\\) = 0 then return \"\"\\n"
                       "    return URL of (active|current) tab of front window\\n"
                       "end tell\\z"));
    // Up to the opening quote of the address, which is checked by hand: an address may be
    // megabytes long, more than a pattern can take.
    static const QRegularExpression setStart(
        QStringLiteral("\\Atell application id \"([^\"\\\\\\n]+)\"\\n"
                       "    if \\(count of windows\\) = 0 then return false\\n"
                       "    set URL of (active|current) tab of front window to \""));

    if (const auto match = readShape.match(source); match.hasMatch())
        return ScriptCommand{ScriptCommand::Action::ReadURL, match.captured(1), match.captured(2), QString()};

    if (const auto match = setStart.match(source); match.hasMatch()) {
        const qsizetype bodyStart = match.capturedEnd(0);
        // The ending starts with the closing quote, and the body may hold no bare quote, so that
        // quote must be the last one. The length check stops the ending from reaching back into
        // the matched prefix.
        if (!source.endsWith(kSetEnding) || source.size() - kSetEnding.size() < bodyStart)
            return std::nullopt;
        const auto url = unescapeLiteral(
            QStringView(source).mid(bodyStart, source.size() - kSetEnding.size() - bodyStart));
        if (!url)
            return std::nullopt;
        return ScriptCommand{ScriptCommand::Action::SetURL, match.captured(1), match.captured(2), *url};
    }
    return std::nullopt;
}
