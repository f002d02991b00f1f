/*
 * Checks that the block page puts the blocked address and the matched rule into its HTML in
 * exactly the same escaped form in the default Chinese text and under the loaded English
 * translation. Each row of kCases feeds an address and a rule containing markup, quotes or
 * placeholder-like sequences into BlockPage::document twice. The first call is made with no
 * translator installed and the second inside an English scope. Everything from the first <strong>
 * onward is then compared with a tail built independently from BlockPage::htmlEscaped.
 */
#include "Engine/BlockPage.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The page with the English translation in force for as long as it lives.
class English
{
public:
    English()
    {
        // The && makes installation depend on a successful load, so an unloaded translator is
        // never installed, and m_loaded is false after either failure.
        m_loaded = m_translator.load(QStringLiteral(ENGLISH_QM_PATH)) &&
                   QCoreApplication::installTranslator(&m_translator);
    }
    // The translator is installed process-wide, so removing it here is what returns later
    // documents in the same process to the untranslated Chinese text.
    ~English() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// What follows the page's words: the rule and the address as the page shows them.
QString insertedPart(const QString& document)
{
    // With no <strong> found the result is empty, which makes the equality checks below fail
    // instead of comparing the whole page.
    const qsizetype rule = document.indexOf(QStringLiteral("<strong>"));
    return rule < 0 ? QString() : document.mid(rule);
}

struct Case
{
    const char* name;
    const char* address;
    const char* rule;
};

// Each row carries something the page must not pass through raw: a script tag, quotes and
// ampersands, translation placeholders such as %1 and %n, markup in the rule, or a premature </p>.
const Case kCases[] = {
    {"markup in the path", "https://example.com/<script>alert(1)</script>", "example.com"},
    {"quotes and ampersands", "https://example.com/?a=\"1\"&b='2'", "example.com"},
    {"placeholders of the translation", "https://example.com/%1%2%n?q=%3", "example.com"},
    {"markup in the rule", "https://example.com/", "<b>example.com</b>"},
    {"closing the paragraph", "https://example.com/</p><h1>x</h1>", "example.com"},
};

// Rows print as their names.
void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

class BlockPageLanguageTest : public testing::TestWithParam<Case>
{};

TEST_P(BlockPageLanguageTest, BothLanguagesEscapeTheAddressAlike)
{
    const Case& row = GetParam();
    const QString address = QString::fromUtf8(row.address);
    const QString rule = QString::fromUtf8(row.rule);

    // Built before any translator exists, so this is the untranslated page.
    const QString chinese = BlockPage::document(address, rule);
    QString english;
    {
        const English translation;
        ASSERT_TRUE(translation.loaded()) << ENGLISH_QM_PATH;
        english = BlockPage::document(address, rule);
    }

    EXPECT_TRUE(chinese.contains(QStringLiteral("<html lang=\"zh-CN\">"))) << row.name;
    EXPECT_TRUE(chinese.contains(QStringLiteral("已被 Tarnwall 屏蔽"))) << row.name;
    EXPECT_TRUE(english.contains(QStringLiteral("<html lang=\"en\">"))) << row.name;
    EXPECT_TRUE(english.contains(QStringLiteral("<title>Blocked by Tarnwall</title>"))) << row.name;

    // Only the words before <strong> differ between languages, so one expected tail serves both; a
    // placeholder substituted by the translation would show up here as a mismatch.
    const QString expected =
        QStringLiteral("<strong>") + BlockPage::htmlEscaped(rule) +
        QStringLiteral("</strong></p>\n<p style=\"color:#667085;word-break:break-all;\">") +
        BlockPage::htmlEscaped(address) + QStringLiteral("</p>\n</main>\n</body>\n</html>");
    EXPECT_EQ(insertedPart(chinese), expected) << row.name;
    EXPECT_EQ(insertedPart(english), expected) << row.name;
    for (const QString& document : {chinese, english}) {
        EXPECT_FALSE(document.contains(QStringLiteral("<script"))) << row.name;
        // Exactly two paragraphs with attributes in each page: a paragraph or script smuggled in
        // through the address or rule would change the count.
        EXPECT_EQ(document.count(QStringLiteral("<p ")), 2) << row.name;
    }
}

// Each row name becomes the test name with every character that is not a letter or digit turned
// into '_', since parameterized test names may contain only those.
INSTANTIATE_TEST_SUITE_P(Addresses, BlockPageLanguageTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
