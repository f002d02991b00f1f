/*
 * Tests the path from a browser question to a script and back. BrowserScripts writes the script
 * text for a bundle identifier, ScriptShape parses exactly those texts into a command, and
 * ScriptShapeHost carries out the command on a WindowedBrowserAutomation. RecordingAutomation
 * stands in for the browsers and logs each call, so the tests can check both
 * ScriptBrowserAutomation's answers and the order of begin, count, read or set, and end. The
 * escaping tests send URLs through stringLiteral and parse them back to check that the text
 * survives unchanged.
 */
#include "Platform/ScriptBrowserAutomation.h"
#include "Platform/BrowserScripts.h"
#include "ScriptShape.h"
#include "ScriptShapeHost.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The Chrome reading script as BrowserScripts writes it; a trailing newline or another window word
// makes it unparseable, as RejectsOtherTexts shows.
const QString kReadChrome = QStringLiteral("tell application id \"com.google.Chrome\"\n"
                                           "    if (count of windows) = 0 then return \"\"\n"
                                           "    return URL of active tab of front window\n"
                                           "end tell");

// Builds a set-URL script in Safari's current-tab wording around a literal the caller has already
// quoted and escaped, so tests can also feed malformed literals.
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
    // The tab word is kept as written: active for the Chromium family, current for Safari.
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
    // window, an unterminated literal, an unknown escape, two literals joined, or a quote inside
    // the bundle identifier.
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

// A browser seen through its windows, recording every call.
class RecordingAutomation : public WindowedBrowserAutomation
{
public:
    // windowCount reports windows, or fails with the text of failure when that is non-empty; the
    // read and set calls ignore both, so a failure appears only at the count.
    int windows = 1;
    QString url = QStringLiteral("https://example.com/");
    QString failure;
    QStringList calls;

    // Accepts every identifier, so any browser turned away in these tests is turned away for lack
    // of a script.
    bool automates(const QString&) const override { return true; }
    void beginLook(const QString& id) override { calls << QStringLiteral("begin ") + id; }
    void endLook() override { calls << QStringLiteral("end"); }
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
        // Keeps the new URL, so a test can read what arrived after escaping and parsing.
        url = newURL;
        return Result<void>::success();
    }
};

// The script-backed automation, its scripts carried out by the test interpreter.
struct ScriptedBrowsers
{
    // browsers is declared before automation so it is built first: members initialize in
    // declaration order, and automation's host takes this pointer.
    std::shared_ptr<RecordingAutomation> browsers = std::make_shared<RecordingAutomation>();
    ScriptBrowserAutomation automation{std::make_shared<ScriptShapeHost>(browsers)};
};

TEST(ScriptBrowserAutomationTest, AnswersLikeTheBrowserWould)
{
    ScriptedBrowsers scripted;
    ScriptBrowserAutomation& automation = scripted.automation;
    const QString chrome = QStringLiteral("com.google.Chrome");
    const QString brave = QStringLiteral("com.brave.Browser");

    EXPECT_EQ(automation.frontTabURL(chrome).value(), QStringLiteral("https://example.com/"));
    // The backslash-quote in the URL passes through stringLiteral's escaping and ScriptShape's
    // unescaping and reaches the browser unchanged.
    EXPECT_EQ(automation.setFrontTabURL(brave, QStringLiteral("data:x\\\"y")).value(), true);
    EXPECT_EQ(scripted.browsers->url, QStringLiteral("data:x\\\"y"));

    scripted.browsers->windows = 0;
    // With no windows the scripts' first branch answers with an empty URL and with false, both
    // successful results rather than errors.
    EXPECT_EQ(automation.frontTabURL(chrome).value(), QString());
    EXPECT_EQ(automation.setFrontTabURL(chrome, QStringLiteral("data:x")).value(), false);

    scripted.browsers->failure = QStringLiteral("browser not reachable");
    const Result<QString> failed = automation.frontTabURL(chrome);
    ASSERT_FALSE(failed);
    // A failing count becomes a failed Result carrying the browser's own error text.
    EXPECT_EQ(failed.error(), QStringLiteral("browser not reachable"));
}

TEST(ScriptBrowserAutomationTest, AutomatesOnlyTheBrowsersItHasScriptsFor)
{
    ScriptedBrowsers scripted;
    for (const char* id : {"com.apple.Safari", "org.chromium.Chromium", "com.google.Chrome",
                           "com.microsoft.edgemac", "com.brave.Browser", "com.operasoftware.Opera"})
        EXPECT_TRUE(scripted.automation.automates(QString::fromLatin1(id))) << id;
    for (const char* id : {"org.mozilla.firefox-esr", "org.mozilla.firefox", "com.example.Editor"}) {
        EXPECT_FALSE(scripted.automation.automates(QString::fromLatin1(id))) << id;
        // frontTabURL fails for these identifiers because no script exists for them.
        EXPECT_FALSE(scripted.automation.frontTabURL(QString::fromLatin1(id))) << id;
    }
    // No call reached the browsers, so unsupported identifiers are turned away before any look at
    // a browser.
    EXPECT_TRUE(scripted.browsers->calls.isEmpty());
}

TEST(WindowedBrowserAutomationTest, BracketsEachQuestionsCallsEvenWhenOneFails)
{
    RecordingAutomation automation;
    const QString chrome = QStringLiteral("com.google.Chrome");
    (void)automation.frontTabURL(chrome);
    automation.failure = QStringLiteral("gone");
    (void)automation.setFrontTabURL(chrome, QStringLiteral("data:x"));
    EXPECT_EQ(
        automation.calls,
        (QStringList{QStringLiteral("begin com.google.Chrome"), QStringLiteral("count com.google.Chrome"),
                     QStringLiteral("read com.google.Chrome"), QStringLiteral("end"),
                     QStringLiteral("begin com.google.Chrome"), QStringLiteral("count com.google.Chrome"),
                     QStringLiteral("end")}));
}

TEST(BrowserScriptsTest, ReadsTheActiveTabWithEachBrowsersWording)
{
    EXPECT_EQ(BrowserScripts::readActiveTabURL(QStringLiteral("com.apple.Safari")),
              QStringLiteral("tell application id \"com.apple.Safari\"\n"
                             "    if (count of windows) = 0 then return \"\"\n"
                             "    return URL of current tab of front window\n"
                             "end tell"));
    for (const char* id : {"org.chromium.Chromium", "com.google.Chrome", "com.microsoft.edgemac",
                           "com.brave.Browser", "com.operasoftware.Opera"}) {
        EXPECT_EQ(BrowserScripts::readActiveTabURL(QString::fromLatin1(id)),
                  QStringLiteral("tell application id \"") + QString::fromLatin1(id) +
                      QStringLiteral("\"\n"
                                     "    if (count of windows) = 0 then return \"\"\n"
                                     "    return URL of active tab of front window\n"
                                     "end tell"))
            << id;
    }
    EXPECT_FALSE(BrowserScripts::readActiveTabURL(QStringLiteral("org.mozilla.firefox")));
    EXPECT_FALSE(BrowserScripts::readActiveTabURL(QStringLiteral("org.mozilla.firefox-esr")));
    // Identifiers are matched case-sensitively, so lower-case safari gets no script, and Firefox
    // builds get none at all.
    EXPECT_FALSE(BrowserScripts::readActiveTabURL(QStringLiteral("com.apple.safari")));
}

TEST(BrowserScriptsTest, SetsTheActiveTabToAnEscapedLiteral)
{
    const QString address = QStringLiteral(R"(https://example.com/a\"b\c)");
    const QString literal = QStringLiteral(R"("https://example.com/a\\\"b\\c")");
    // stringLiteral doubles each backslash, escapes each quote and wraps the result in quotes, so
    // a\"b\c becomes "a\\\"b\\c".
    EXPECT_EQ(BrowserScripts::stringLiteral(address), literal);

    EXPECT_EQ(BrowserScripts::setActiveTabURL(QStringLiteral("com.apple.Safari"), address),
              QStringLiteral("tell application id \"com.apple.Safari\"\n"
                             "    if (count of windows) = 0 then return false\n"
                             "    set URL of current tab of front window to ") +
                  literal + QStringLiteral("\n    return true\nend tell"));
    EXPECT_EQ(BrowserScripts::setActiveTabURL(QStringLiteral("com.brave.Browser"), address),
              QStringLiteral("tell application id \"com.brave.Browser\"\n"
                             "    if (count of windows) = 0 then return false\n"
                             "    set URL of active tab of front window to ") +
                  literal + QStringLiteral("\n    return true\nend tell"));
    EXPECT_FALSE(BrowserScripts::setActiveTabURL(QStringLiteral("org.mozilla.firefox"), address));

    // The interpreter on the other side reads back exactly what was sent.
    for (const QString& sent :
         {address, QStringLiteral("\\"), QStringLiteral("\""), QStringLiteral("\\\\\"\"")}) {
        const auto command =
            ScriptShape::parse(*BrowserScripts::setActiveTabURL(QStringLiteral("com.google.Chrome"), sent));
        ASSERT_TRUE(command) << sent.toStdString();
        EXPECT_EQ(command->url, sent);
    }
}

} // namespace
