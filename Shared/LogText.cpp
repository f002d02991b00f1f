/*
 * Escapes control characters and the Unicode line separators in text, and wraps Qt's message
 * handler so each logged message is escaped before it reaches the handler that was installed
 * before.
 */
#include "LogText.h"

#include <algorithm>

namespace {
bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    // Tests one UTF-16 unit at a time, so surrogates (0xD800–0xDFFF) never match and characters
    // outside the basic plane pass through unchanged.
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

QtMessageHandler g_previousHandler = nullptr;

void escapingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, LogText::escaped(message));
}
} // namespace

QString LogText::escaped(const QString& text)
{
    // When nothing needs escaping, the input string itself is returned and no new one is built.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            result.append(c);
            continue;
        }
        switch (c.unicode()) {
        case u'\n': result.append(QStringLiteral("\\n")); break;
        case u'\r': result.append(QStringLiteral("\\r")); break;
        case u'\t': result.append(QStringLiteral("\\t")); break;
        default:
            result.append(c.unicode() < 0x100 ? QString::asprintf("\\x%02X", c.unicode())
                                              : QString::asprintf("\\u%04X", c.unicode()));
        }
    }
    return result;
}

void LogText::escapeLogMessages()
{
    QtMessageHandler previous = qInstallMessageHandler(escapingHandler);
    // A second call returns escapingHandler itself; recording it would make the handler call
    // itself for every message.
    if (previous != escapingHandler)
        g_previousHandler = previous;
}
