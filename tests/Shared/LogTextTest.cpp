/*
 * Checks that LogText::escaped turns line breaks, tabs, C0 and C1 controls, DEL and the Unicode
 * line and paragraph separators into visible backslash escapes, so logged input cannot begin a
 * forged log line, while printable text, non-ASCII included, passes through unchanged.
 */
#include "Shared/LogText.h"

#include <gtest/gtest.h>

namespace {

// A literal with embedded NULs and other code units C++ does not allow as named characters.
template <std::size_t N> QString units(const char16_t (&literal)[N])
{
    // N counts the literal's terminating NUL, so N - 1 keeps every embedded NUL but drops the
    // terminator.
    return QStringView(literal, qsizetype(N - 1)).toString();
}

TEST(LogTextTest, ControlCharactersCannotStartAnotherLine)
{
    const struct
    {
        QString input;
        QString logged;
    } cases[] = {
        {QStringLiteral("https://example.com/a b?q=中文"), QStringLiteral("https://example.com/a b?q=中文")},
        {QStringLiteral("evil.com/\n[TarnwallAgent][diag] forged"), QStringLiteral("evil.com/\\n[TarnwallAgent][diag] forged")},
        {QStringLiteral("a\rb\tc"), QStringLiteral("a\\rb\\tc")},
        {units(u"nul\0 esc\x1b[31m del\x7f c1\x85"), QStringLiteral("nul\\x00 esc\\x1B[31m del\\x7F c1\\x85")},
        {units(u"line\u2028para\u2029"), QStringLiteral("line\\u2028para\\u2029")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogText::escaped(c.input), c.logged) << c.input.toStdString();
}

} // namespace
