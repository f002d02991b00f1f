/*
 * Recognises exactly the two script texts that BrowserScripts produces and turns them back into a
 * command. The command holds the bundle identifier, the tab word and, for a set script, the
 * unescaped address. The anchors \A and \z make any extra or altered text fail the match.
 */
#include "ScriptShape.h"

#include <QRegularExpression>

namespace {
// The literal body is any run of characters other than an unescaped quote or backslash.
const QString kLiteral = QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\"");
} // namespace

std::optional<QString> ScriptShape::unescapeLiteral(QStringView body)
{
    QString text;
    text.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c != u'\\') {
            text.append(c);
            continue;
        }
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
    // The identifier capture excludes quotes, backslashes and newlines, so it is used as captured,
    // without unescaping.
    static const QRegularExpression readShape(
        QStringLiteral("\\Atell application id \"([^\"\\\\\\n]+)\"\\n"
                       "    if \\(count of windows\\) = 0 then return \"\"\\n"
                       "    return URL of (active|current) tab of front window\\n"
                       "end tell\\z"));
    static const QRegularExpression setShape(
        QStringLiteral("\\Atell application id \"([^\"\\\\\\n]+)\"\\n"
                       "    if \\(count of windows\\) = 0 then return false\\n"
                       "    set URL of (active|current) tab of front window to ") +
        kLiteral +
        QStringLiteral("\\n"
                       "    return true\\n"
                       "end tell\\z"));

    // Capture 2 is the tab word, either "active" or "current". A read command carries an empty
    // address.
    if (const auto match = readShape.match(source); match.hasMatch())
        return ScriptCommand{ScriptCommand::Action::ReadURL, match.captured(1), match.captured(2), QString()};

    if (const auto match = setShape.match(source); match.hasMatch()) {
        // Capture 3 is the literal's body from kLiteral, without the outer quotes, and still
        // escaped.
        const auto url = unescapeLiteral(match.capturedView(3));
        if (!url)
            return std::nullopt;
        return ScriptCommand{ScriptCommand::Action::SetURL, match.captured(1), match.captured(2), *url};
    }
    return std::nullopt;
}
