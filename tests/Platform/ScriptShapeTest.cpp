/*
 * Tests ScriptShape's parsing of the read and set script texts, and ScriptShapeHost, which turns
 * an accepted text into a script and executes it against a BrowserAutomation. RecordingAutomation
 * plays the browser and logs its calls, so the tests can check the ScriptResult fields. They also
 * check that each execution brackets its calls between beginScript and endScript.
 */
#include "Platform/ScriptShape.h"
#include "Platform/ScriptShapeHost.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString kReadChrome = QStringLiteral("tell application id \"com.google.Chrome\"\n"
                                           "    if (count of windows) = 0 then return \"\"\n"
                                           "    return URL of active tab of front window\n"
                                           "end tell");

// Builds a set-URL script around a literal the caller has already quoted and escaped, so malformed
// literals can be tested.
QString setScript(const QString& bundleID, const QString& literal)
{
    return QStringLiteral("tell application id \"") + bundleID +
           QStringLiteral("\"\n    if (count of windows) = 0 then return false\n"
                          "    set URL of current tab of front window to ") +
           literal + QStringLiteral("\n    return true\nend tell");
}

TEST(ScriptShapeTest, RecognisesTheReadingScript)
{
    const auto command = ScriptShape::parse(kReadChrome);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->action, ScriptCommand::Action::ReadURL);
    EXPECT_EQ(command->bundleIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(command->tabWord, QStringLiteral("active"));
}

TEST(ScriptShapeTest, UndoesTheLiteralEscapes)
{
    // A backslash followed by a quote arrives as three backslashes and the quote.
    const auto command =
        ScriptShape::parse(setScript(QStringLiteral("com.apple.Safari"), QStringLiteral(R"("a\\\"b\\c")")));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->action, ScriptCommand::Action::SetURL);
    EXPECT_EQ(command->tabWord, QStringLiteral("current"));
    EXPECT_EQ(command->url, QStringLiteral(R"(a\"b\c)"));
}

TEST(ScriptShapeTest, RejectsOtherTexts)
{
    // Each text differs from an accepted script in one way: empty, a trailing newline, another
    // window, an unterminated literal, an unknown escape, two literals joined, or a quote in the
    // identifier.
    const QString rejected[] = {
        QString(),
        kReadChrome + u'\n',
        QString(kReadChrome).replace(QStringLiteral("front window"), QStringLiteral("window 2")),
        setScript(QStringLiteral("com.google.Chrome"), QStringLiteral(R"("unterminated)")),
        setScript(QStringLiteral("com.google.Chrome"), QStringLiteral(R"("bad \n escape")")),
        setScript(QStringLiteral("com.google.Chrome"), QStringLiteral(R"("two" & "parts")")),
        setScript(QStringLiteral("com.google\"Chrome"), QStringLiteral(R"("x")")),
    };
    for (const QString& source : rejected)
        EXPECT_FALSE(ScriptShape::parse(source)) << source.toStdString();
}

// Only windowCount fails, when failure is non-empty; read and set always succeed, and every call
// is recorded.
class RecordingAutomation : public BrowserAutomation
{
public:
    int windows = 1;
    QString url = QStringLiteral("https://example.com/");
    QString failure;
    QStringList calls;

    void beginScript(const QString& id) override { calls << QStringLiteral("begin ") + id; }
    void endScript() override { calls << QStringLiteral("end"); }
    Result<int> windowCount(const QString& id) override
    {
        calls << QStringLiteral("count ") + id;
        return failure.isEmpty() ? Result<int>(windows) : Result<int>::failure(failure);
    }
    Result<QString> activeTabURL(const QString& id) override
    {
        calls << QStringLiteral("read ") + id;
        return url;
    }
    Result<void> setActiveTabURL(const QString& id, const QString& newURL) override
    {
        calls << QStringLiteral("set ") + id + u' ' + newURL;
        url = newURL;
        return Result<void>::success();
    }
};

TEST(ScriptShapeHostTest, AnswersLikeTheBrowserWould)
{
    auto automation = std::make_shared<RecordingAutomation>();
    ScriptShapeHost host(automation);
    // createScript accepts only texts ScriptShape parses, so "return 1" yields nothing.
    const auto read = host.createScript(kReadChrome);
    const auto set =
        host.createScript(setScript(QStringLiteral("com.brave.Browser"), QStringLiteral("\"data:x\"")));
    ASSERT_TRUE(read && set);
    EXPECT_FALSE(host.createScript(QStringLiteral("return 1")));

    ScriptResult result = host.execute(*read);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.stringValue, QStringLiteral("https://example.com/"));

    // A set fills booleanValue; the literal's quotes are stripped, so "data:x" reaches the browser
    // as data:x.
    result = host.execute(*set);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.booleanValue, true);
    EXPECT_EQ(automation->url, QStringLiteral("data:x"));

    automation->windows = 0;
    // With zero windows the scripts answer an empty string and false without an error.
    EXPECT_EQ(host.execute(*read).stringValue, QString());
    EXPECT_EQ(host.execute(*set).booleanValue, false);

    automation->failure = QStringLiteral("browser not reachable");
    result = host.execute(*read);
    EXPECT_FALSE(result.succeeded);
    // The count's failure text is passed through as errorDescription, with succeeded false.
    EXPECT_EQ(result.errorDescription, QStringLiteral("browser not reachable"));
}

TEST(ScriptShapeHostTest, BracketsEachScriptsCallsEvenWhenOneFails)
{
    auto automation = std::make_shared<RecordingAutomation>();
    ScriptShapeHost host(automation);
    const auto read = host.createScript(kReadChrome);
    ASSERT_TRUE(read);

    // The results are dropped here, and only the recorded calls are checked.
    host.execute(*read);
    automation->failure = QStringLiteral("gone");
    host.execute(*read);
    // The failing run stops after the count and skips the read, but still ends with endScript.
    EXPECT_EQ(
        automation->calls,
        (QStringList{QStringLiteral("begin com.google.Chrome"), QStringLiteral("count com.google.Chrome"),
                     QStringLiteral("read com.google.Chrome"), QStringLiteral("end"),
                     QStringLiteral("begin com.google.Chrome"), QStringLiteral("count com.google.Chrome"),
                     QStringLiteral("end")}));
}

} // namespace
