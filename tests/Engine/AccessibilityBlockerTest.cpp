/*
 * Tests AccessibilityBlocker against a SimulatedDesktop: which running browser it inspects, how it
 * reports a rules summary, when it redirects a tab to the block page, how it falls back from the
 * browser script to the accessibility tree, which pages it leaves alone, swapping its closures
 * from inside a handler, and the timing of its polling loop. Most tests build a BlockerHarness, or
 * use the fixture's harness, desktop, rules and log, and compare events rendered as strings such
 * as "debug: ..." and "blocked: address | host | rule". As the expectations show, tick() returns
 * every event of one tick while decisions() leaves out the "active rules" summary.
 */
#include "BlockerFixture.h"
#include "Engine/BlockPage.h"
#include "Platform/BrowserScripts.h"

#include <QElapsedTimer>
#include <QTest>

#include <array>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The refusal text the simulated browser reports when its script fails; several tests expect it
// verbatim inside a logged line.
const QString kNotAuthorised = QStringLiteral("Not authorized to send Apple events.");

class AccessibilityBlockerTest : public BlockerFixture
{};

// Each case launches Safari and Chrome with pages, plus TextEdit, Firefox and a helper without a
// bundle id, and changes only which one is in front. A supported browser in front is the only one
// inspected; anything else in front, or nothing, makes the blocker inspect both Safari and Chrome,
// in launch order.
TEST(BrowserSelectionTest, InspectsTheFrontmostBrowserOrElseEveryRunningOne)
{
    enum class Front
    {
        Safari,
        Chrome,
        Editor,
        UnsupportedBrowser,
        NoBundleID,
        Nothing
    };
    struct Case
    {
        const char* name;
        Front front;
        std::vector<std::string> inspected;
    };
    const std::string safari = "debug: [Safari] allow host=a.example.com, rules count=1: blocked.example";
    const std::string chrome =
        "debug: [Google Chrome] allow host=b.example.com, rules count=1: blocked.example";
    const Case cases[] = {
        {"frontmost Chrome", Front::Chrome, {chrome}},
        {"frontmost Safari", Front::Safari, {safari}},
        {"frontmost editor", Front::Editor, {safari, chrome}},
        {"frontmost unsupported browser", Front::UnsupportedBrowser, {safari, chrome}},
        {"frontmost without bundle id", Front::NoBundleID, {safari, chrome}},
        {"nothing in front", Front::Nothing, {safari, chrome}},
    };
    for (const Case& c : cases) {
        BlockerHarness h;
        h.rules = {site("blocked.example")};
        const auto safariApp = h.desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                                       QStringLiteral("https://a.example.com/"));
        const auto editor =
            h.desktop.launch(QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"));
        const auto chromeApp = h.desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"),
                                                       QStringLiteral("https://b.example.com/"));
        const auto firefox =
            h.desktop.launch(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
        // No bundle identifier at all, the "frontmost without bundle id" case.
        const auto helper = h.desktop.launch(std::nullopt, QStringLiteral("helper"));
        switch (c.front) {
        case Front::Safari:
            h.desktop.bringToFront(safariApp);
            break;
        case Front::Chrome:
            h.desktop.bringToFront(chromeApp);
            break;
        case Front::Editor:
            h.desktop.bringToFront(editor);
            break;
        case Front::UnsupportedBrowser:
            h.desktop.bringToFront(firefox);
            break;
        case Front::NoBundleID:
            h.desktop.bringToFront(helper);
            break;
        // Nothing is brought to front, so the desktop reports no frontmost application.
        case Front::Nothing:
            break;
        }
        // Neither a.example.com nor b.example.com is covered by blocked.example, so each inspected
        // browser yields one allow line.
        EXPECT_EQ(h.decisions(), c.inspected) << c.name;
    }
}

// No browser runs; each tick returns no event and logs one line naming the frontmost application,
// or the same line with the placeholder when the application has no name or nothing is in front.
TEST(BrowserSelectionTest, NamesTheFrontmostApplicationWhenNoBrowserRuns)
{
    struct Case
    {
        std::optional<QString> frontName;
        bool hasFront;
        QString logged;
    };
    const Case cases[] = {
        {QStringLiteral("TextEdit"), true, QStringLiteral("前台应用非支持浏览器：TextEdit")},
        {std::nullopt, true, QStringLiteral("前台应用非支持浏览器：无")},
        {std::nullopt, false, QStringLiteral("前台应用非支持浏览器：无")},
    };
    for (const Case& c : cases) {
        BlockerHarness h;
        h.rules = {site("example.com")};
        const auto editor = h.desktop.launch(QStringLiteral("com.apple.TextEdit"), c.frontName);
        if (c.hasFront)
            h.desktop.bringToFront(editor);
        // Created after the harness so only this tick's lines are captured.
        LogCapture log(lcAccessibility());
        EXPECT_THAT(h.tick(), IsEmpty());
        EXPECT_THAT(log.texts(), ElementsAre(c.logged));
    }
}

// Neither browser is brought to front, so both are inspected each tick, and the summary of a rules
// change appears only once, under the first browser inspected.
TEST_F(AccessibilityBlockerTest, ReportsARulesChangeOnceAcrossBrowsers)
{
    desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                          QStringLiteral("https://x.example.com/"));
    desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"),
                          QStringLiteral("https://y.example.com/"));

    // No rules from the start: nothing to report but the note, per browser.
    EXPECT_THAT(harness.tick(), ElementsAre("debug: 屏蔽未启用或规则为空", "debug: 屏蔽未启用或规则为空"));
    EXPECT_THAT(log.texts(), ElementsAre(QStringLiteral("[Safari] 屏蔽未启用或规则为空"),
                                         QStringLiteral("[Google Chrome] 屏蔽未启用或规则为空")));

    // Duplicates are kept and the summary lists the rules sorted: three entries, "a.example,
    // b.example, b.example".
    rules = {site("b.example"), site("a.example"), site("b.example")};
    EXPECT_THAT(
        harness.tick(),
        ElementsAre(
            "debug: [Safari] active rules count=3: a.example, b.example, b.example",
            "debug: [Safari] allow host=x.example.com, rules count=3: a.example, b.example, b.example",
            "debug: [Google Chrome] allow host=y.example.com, rules count=3: a.example, b.example, "
            "b.example"));

    // The same rules in another order summarise alike.
    rules = {site("b.example"), site("b.example"), site("a.example")};
    // The sorted summary equals the one already reported, so no "active rules" line comes this
    // time.
    EXPECT_THAT(
        harness.tick(),
        ElementsAre(
            "debug: [Safari] allow host=x.example.com, rules count=3: a.example, b.example, b.example",
            "debug: [Google Chrome] allow host=y.example.com, rules count=3: a.example, b.example, "
            "b.example"));

    // Emptying the rules reports one "count=0: none" summary, then the note for each browser; the
    // following tick gives only the notes, and the remembered summary is empty.
    rules.clear();
    EXPECT_THAT(harness.tick(), ElementsAre("debug: [Safari] active rules count=0: none",
                                            "debug: 屏蔽未启用或规则为空", "debug: 屏蔽未启用或规则为空"));
    EXPECT_THAT(harness.tick(), ElementsAre("debug: 屏蔽未启用或规则为空", "debug: 屏蔽未启用或规则为空"));
    EXPECT_EQ(harness.blocker.lastRulesSummary(), QString());
}

// news.example.com is covered by both example.com and news.example.com; the block names
// example.com, which comes first both among the given rules and in the sorted summary.
TEST_F(AccessibilityBlockerTest, RedirectsToTheBlockPageForTheFirstMatchingRule)
{
    const QString address = QStringLiteral("https://news.example.com/today?x=1");
    desktop.bringToFront(desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"), address));
    rules = {site("other.org"), site("example.com"), site("news.example.com")};

    const std::string block =
        "debug: [Google Chrome] block host=news.example.com, matched=example.com, rules "
        "count=3: example.com, news.example.com, other.org";
    EXPECT_THAT(
        harness.tick(),
        ElementsAre("debug: [Google Chrome] active rules count=3: example.com, news.example.com, other.org",
                    block, "blocked: https://news.example.com/today?x=1 | news.example.com | example.com"));

    const QString blockPage = BlockPage::blockPageURL(address, QStringLiteral("example.com"));
    EXPECT_EQ(desktop.browsers().shownURL(BrowserID::chrome), blockPage);
    // Exactly two scripts ran: one to read the active tab's address and one to set it to the block
    // page.
    EXPECT_THAT(desktop.scriptHost().executedSources(),
                ElementsAre(*BrowserScripts::readActiveTabURL(BrowserID::chrome),
                            *BrowserScripts::setActiveTabURL(BrowserID::chrome, blockPage)));
    // The log holds the summary and the block line; the block line is at info level with the event
    // text minus its "debug: " prefix.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines().at(1).type, QtInfoMsg);
    EXPECT_EQ(log.lines().at(1).text.toStdString(), block.substr(std::string("debug: ").size()));

    // The tab now shows the block page, which is never judged again.
    log.clear();
    desktop.scriptHost().clearExecutedSources();
    EXPECT_THAT(harness.tick(), IsEmpty());
    EXPECT_THAT(log.texts(), IsEmpty());
    EXPECT_EQ(desktop.scriptHost().executedSources().size(), 1);
}

TEST_F(AccessibilityBlockerTest, JudgesTheNormalisedAddress)
{
    // Spaces, a newline, upper case, a port, a path and a query around the host.
    desktop.bringToFront(desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                               QStringLiteral("  Example.COM:8080/path?q \n")));
    rules = {site("example.com", false)};

    EXPECT_THAT(
        harness.decisions(),
        ElementsAre("debug: [Safari] block host=example.com, matched=example.com, rules count=1: example.com",
                    "blocked: https://example.com | example.com | example.com"));
    EXPECT_EQ(desktop.browsers().shownURL(BrowserID::safari),
              BlockPage::blockPageURL(QStringLiteral("https://example.com"), QStringLiteral("example.com")));
}

TEST_F(AccessibilityBlockerTest, AllowsAHostNoRuleCovers)
{
    desktop.bringToFront(desktop.launchBrowser(BrowserID::edge, QStringLiteral("Microsoft Edge"),
                                               QStringLiteral("https://sub.example.com/")));
    // Neither rule is expected to cover sub.example.com; ample.com ends the host only as text, not
    // at a dot.
    rules = {site("example.com", false), site("ample.com")};

    EXPECT_THAT(
        harness.decisions(),
        ElementsAre(
            "debug: [Microsoft Edge] allow host=sub.example.com, rules count=2: ample.com, example.com"));
    EXPECT_THAT(log.texts(),
                Contains(QStringLiteral(
                    "[Microsoft Edge] allow host=sub.example.com, rules count=2: ample.com, example.com")));
    // An allowed page is left as it was.
    EXPECT_EQ(desktop.browsers().shownURL(BrowserID::edge), QStringLiteral("https://sub.example.com/"));
}

// The script that sets the block page fails; each tick reports the block and then the failure
// note, and the same pair comes again on the next tick, so the redirect is tried again rather than
// given up.
TEST_F(AccessibilityBlockerTest, AFailedRedirectIsReportedOnceAndTriedAgainNextTick)
{
    desktop.bringToFront(desktop.launchBrowser(BrowserID::brave, QStringLiteral("Brave Browser"),
                                               QStringLiteral("https://example.com/")));
    desktop.browsers().failSetting(BrowserID::brave, kNotAuthorised);
    rules = {site("example.com")};

    const std::vector<std::string> expected = {
        "debug: [Brave Browser] block host=example.com, matched=example.com, rules count=1: example.com",
        "debug: [Brave Browser] 跳转屏蔽页失败，请确认浏览器自动化权限"};
    EXPECT_EQ(harness.decisions(), expected);
    EXPECT_THAT(log.texts(),
                Contains(QStringLiteral("浏览器脚本跳转屏蔽页失败（com.brave.Browser）：") + kNotAuthorised));
    EXPECT_EQ(harness.decisions(), expected);
    // The failed redirect left the tab on its original page.
    EXPECT_EQ(desktop.browsers().shownURL(BrowserID::brave), QStringLiteral("https://example.com/"));

    // A browser that answers without a value has not taken the page either.
    desktop.browsers().failSetting(BrowserID::brave, QString());
    desktop.scriptHost().setAnswersNothing(true);
    desktop.accessibility().setAttribute(
        desktop.applicationElement(desktop.workspace().runningApplications().first()),
        QStringLiteral("AXChildren"),
        QList<AccessibilityElement>{desktop.accessibility().createElement(
            QStringLiteral("AXTextField"),
            {{QStringLiteral("AXValue"), QStringLiteral("https://example.com/")}})});
    EXPECT_EQ(harness.decisions(), expected);
}

// While accessibility trust is missing, each tick reports only permissionMissing, never asks which
// application is in front and runs no script.
TEST_F(AccessibilityBlockerTest, AsksForPermissionBeforeLookingAtAnything)
{
    desktop.bringToFront(desktop.launchBrowser(BrowserID::opera, QStringLiteral("Opera"),
                                               QStringLiteral("https://example.com/")));
    rules = {site("example.com")};
    desktop.accessibility().setTrusted(false);

    EXPECT_FALSE(harness.blocker.isTrusted());
    EXPECT_THAT(harness.tick(), ElementsAre("permissionMissing"));
    EXPECT_THAT(harness.tick(), ElementsAre("permissionMissing"));
    EXPECT_EQ(desktop.workspace().frontmostQueries(), 0);
    EXPECT_THAT(desktop.scriptHost().executedSources(), IsEmpty());

    // Granted while running: the next tick goes on by itself.
    desktop.accessibility().setTrusted(true);
    EXPECT_TRUE(harness.blocker.isTrusted());
    EXPECT_THAT(
        harness.decisions(),
        ElementsAre("debug: [Opera] block host=example.com, matched=example.com, rules count=1: example.com",
                    "blocked: https://example.com/ | example.com | example.com"));
}

// A browser added without a display name is reported under its bundle identifier,
// com.google.Chrome; example.org is not covered by example.com, so it is allowed.
TEST_F(AccessibilityBlockerTest, NamesABrowserWithoutANameByItsBundleIdentifier)
{
    desktop.browsers().add(BrowserID::chrome);
    desktop.browsers().openWindow(BrowserID::chrome, {QStringLiteral("https://example.org/")});
    desktop.bringToFront(desktop.launch(BrowserID::chrome, std::nullopt));
    rules = {site("example.com")};

    EXPECT_THAT(harness.tick(),
                ElementsAre("debug: [com.google.Chrome] active rules count=1: example.com",
                            "debug: [com.google.Chrome] allow host=example.org, rules count=1: example.com"));
}

// With the script giving nothing usable, the address bar of the accessibility tree is read.
TEST(ScriptFallbackTest, TurnsToTheAccessibilityTreeWhenTheScriptGivesNoAddress)
{
    // Each case leaves the script without a usable address; the focused window's text field holds
    // "ax.example.org/x", and the decision names host ax.example.org, showing the tree was read
    // instead. Only the failing script leaves a log line, and each tick runs exactly one reading
    // script.
    struct Case
    {
        const char* name;
        std::function<void(SimulatedDesktop&)> arrange;
        QString logged;
    };
    const Case cases[] = {
        {"script fails", [](SimulatedDesktop& d) { d.browsers().fail(BrowserID::safari, kNotAuthorised); },
         QStringLiteral("浏览器脚本读取 URL 失败（com.apple.Safari）：") + kNotAuthorised},
        {"no window", [](SimulatedDesktop& d) { d.browsers().closeWindows(BrowserID::safari); }, QString()},
        {"no value", [](SimulatedDesktop& d) { d.scriptHost().setAnswersNothing(true); }, QString()},
        {"white space",
         [](SimulatedDesktop& d) { d.browsers().navigate(BrowserID::safari, QStringLiteral(" \n\t ")); },
         QString()},
        {"not an address",
         [](SimulatedDesktop& d) { d.browsers().navigate(BrowserID::safari, QStringLiteral("Top Sites")); },
         QString()},
        {"image data",
         [](SimulatedDesktop& d) {
             // An image data address counts as no address and sends the blocker to the tree,
             // unlike an HTML data page, which the pages-left-alone test expects to be ignored
             // outright.
             d.browsers().navigate(BrowserID::safari, QStringLiteral("data:image/png;base64,AAAA"));
         },
         QString()},
    };
    for (const Case& c : cases) {
        BlockerHarness h;
        h.rules = {site("blocked.example")};
        const auto safari = h.desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                                    QStringLiteral("https://script.example.com/"));
        SimulatedAccessibilityTree& ax = h.desktop.accessibility();
        const auto window = ax.createElement(QStringLiteral("AXWindow"));
        ax.setChildren(window,
                       {ax.createElement(QStringLiteral("AXTextField"),
                                         {{QStringLiteral("AXValue"), QStringLiteral("ax.example.org/x")}})});
        ax.setAttribute(h.desktop.applicationElement(safari), QStringLiteral("AXFocusedWindow"), window);
        c.arrange(h.desktop);

        LogCapture log(lcAccessibility());
        EXPECT_THAT(h.decisions(),
                    ElementsAre("debug: [Safari] allow host=ax.example.org, rules count=1: blocked.example"))
            << c.name;
        if (!c.logged.isEmpty()) {
            EXPECT_THAT(log.texts(), Contains(c.logged)) << c.name;
        }
        EXPECT_EQ(h.desktop.scriptHost().executedSources().size(), 1)
            << c.name << ": one reading script per tick";
    }
}

TEST(ScriptFallbackTest, DoesNotReadAFieldTheUserIsTypingIn)
{
    struct Case
    {
        AccessibilityValue focusedRole;
        bool readable;
    };
    // A focused text field, combo box or search field means the user may be typing, so the address
    // bar is not read; a button, a web area, a missing role or a list value for the role still
    // allow reading it.
    const Case cases[] = {
        {QStringLiteral("AXTextField"), false},   {QStringLiteral("AXComboBox"), false},
        {QStringLiteral("AXSearchField"), false}, {QStringLiteral("AXButton"), true},
        {QStringLiteral("AXWebArea"), true},      {std::monostate{}, true},
        {QList<AccessibilityElement>{}, true},
    };
    for (const Case& c : cases) {
        BlockerHarness h;
        h.rules = {site("blocked.example")};
        const auto safari = h.desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                                    QStringLiteral("https://script.example.com/"));
        // The script fails, so the tree is the only source of the address.
        h.desktop.browsers().fail(BrowserID::safari, kNotAuthorised);
        SimulatedAccessibilityTree& ax = h.desktop.accessibility();
        const auto bar = ax.createElement(QStringLiteral("AXTextField"),
                                          {{QStringLiteral("AXValue"), QStringLiteral("ax.example.org")}});
        const auto focused = ax.createElement({{QStringLiteral("AXRole"), c.focusedRole}});
        const auto application = h.desktop.applicationElement(safari);
        ax.setChildren(application, {bar});
        ax.setAttribute(application, QStringLiteral("AXFocusedUIElement"), focused);

        LogCapture log(lcAccessibility());
        if (c.readable) {
            EXPECT_THAT(
                h.decisions(),
                ElementsAre("debug: [Safari] allow host=ax.example.org, rules count=1: blocked.example"));
        } else {
            EXPECT_THAT(h.decisions(), ElementsAre("debug: [Safari] 无法读取 URL，请确认已允许自动化权限"));
            EXPECT_THAT(log.texts(), Contains(QStringLiteral("[Safari] 无法读取当前 URL（检查自动化权限）")));
            // The bar's value was never read, not read and then ignored.
            EXPECT_EQ(ax.readCount(bar, QStringLiteral("AXValue")), 0);
        }
    }
}

TEST_F(AccessibilityBlockerTest, ReportsAnAddressItCannotRead)
{
    desktop.bringToFront(desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                               QStringLiteral("https://example.com/")));
    // The script fails and the tree has no address bar, so nothing gives the address.
    desktop.browsers().fail(BrowserID::safari, kNotAuthorised);
    rules = {site("example.com")};

    EXPECT_THAT(harness.decisions(), ElementsAre("debug: [Safari] 无法读取 URL，请确认已允许自动化权限"));
    // The log keeps this order: the summary, the script failure with the bundle id, then the
    // unreadable-address line.
    EXPECT_THAT(log.texts(),
                ElementsAre(QStringLiteral("[Safari] active rules count=1: example.com"),
                            QStringLiteral("浏览器脚本读取 URL 失败（com.apple.Safari）：") + kNotAuthorised,
                            QStringLiteral("[Safari] 无法读取当前 URL（检查自动化权限）")));
}

TEST(LeftAlonePagesTest, SaysNothingAboutBlankAndHtmlDataPages)
{
    struct Case
    {
        const char* name;
        QString scriptAnswer; // empty: the script answers nothing
        QString addressBar;
    };
    const Case cases[] = {
        {"blank by script", QStringLiteral("about:blank"), QString()},
        {"blank with spaces", QStringLiteral("  about:blank\n"), QString()},
        {"block page by script",
         BlockPage::blockPageURL(QStringLiteral("https://example.com/"), QStringLiteral("example.com")),
         QString()},
        {"any HTML data page", QStringLiteral("data:text/html,<p>example.com</p>"), QString()},
        {"blank in the address bar", QString(), QStringLiteral("about:blank")},
        {"data page in the address bar", QString(),
         QStringLiteral("data:text/html;charset=utf-8,example.com")},
    };
    for (const Case& c : cases) {
        BlockerHarness h;
        h.rules = {site("example.com")};
        const auto chrome =
            h.desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"), c.scriptAnswer);
        // An empty scriptAnswer makes the script answer nothing, so the address bar in the tree is
        // what gets read.
        h.desktop.scriptHost().setAnswersNothing(c.scriptAnswer.isEmpty());
        SimulatedAccessibilityTree& ax = h.desktop.accessibility();
        ax.setChildren(
            h.desktop.applicationElement(chrome),
            {ax.createElement(QStringLiteral("AXTextField"), {{QStringLiteral("AXValue"), c.addressBar}}),
             ax.createElement(QStringLiteral("AXStaticText"),
                              {{QStringLiteral("AXValue"), QStringLiteral("https://example.com/")}})});

        LogCapture log(lcAccessibility());
        EXPECT_THAT(h.tick(), ElementsAre("debug: [Google Chrome] active rules count=1: example.com"))
            << c.name;
        EXPECT_THAT(log.texts(),
                    ElementsAre(QStringLiteral("[Google Chrome] active rules count=1: example.com")))
            << c.name;
        // The shown address is still the one the browser was launched with, so no redirect
        // happened.
        EXPECT_EQ(h.desktop.browsers().shownURL(BrowserID::chrome), c.scriptAnswer) << c.name;
    }
}

// Owners may swap the closures from inside their own handler, while the tick is running.
TEST(ClosureSwapTest, AHandlerMayReplaceTheClosuresWhileItRuns)
{
    SimulatedDesktop desktop;
    desktop.bringToFront(desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                               QStringLiteral("https://example.org/")));
    AccessibilityBlocker blocker(desktop.blockerPlatform());

    auto first = std::make_shared<std::vector<std::string>>();
    auto second = std::make_shared<std::vector<std::string>>();
    const auto secondHandler = [second](const AccessibilityBlockerEvent& e) {
        second->push_back(describe(e));
    };
    // Large enough to live outside the closure object, as real owners' captures may.
    std::array<char, 256> padding{};
    blocker.start([] { return QList<BlockedSite>{site("example.com")}; },
                  [&blocker, first, secondHandler, padding](const AccessibilityBlockerEvent& e) {
                      blocker.start([] { return QList<BlockedSite>{site("example.com")}; }, secondHandler);
                      // std::string(data, 0) is empty, so nothing is added; the expression only
                      // keeps padding captured.
                      first->push_back(describe(e) + std::string(padding.data(), 0));
                  });
    blocker.stop();
    // tick() is called directly, after stop(), so the loop's timer plays no part; the summary goes
    // to the first handler and the allow line that follows goes to the replacement.
    blocker.tick();

    EXPECT_THAT(*first, ElementsAre("debug: [Safari] active rules count=1: example.com"));
    EXPECT_THAT(*second, ElementsAre("debug: [Safari] allow host=example.org, rules count=1: example.com"));
}

// The loop itself, on the event loop.
TEST(MonitorLoopTest, TicksAtOnceAndSwapsClosuresWithoutRestarting)
{
    SimulatedDesktop desktop;
    desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                          QStringLiteral("https://example.org/"));
    AccessibilityBlocker blocker(desktop.blockerPlatform());

    QList<AccessibilityBlockerEvent> first;
    QList<AccessibilityBlockerEvent> second;
    // A timer of one period, started with the loop: the first tick must come before it.
    QObject context;
    bool periodElapsed = false;
    std::optional<bool> firstTickWithinPeriod;
    // Fires after one poll interval; if it has already fired when the first event arrives, the
    // first tick waited too long.
    QTimer::singleShot(AccessibilityBlocker::kPollIntervalMs, &context, [&] { periodElapsed = true; });
    blocker.start([] { return QList<BlockedSite>{site("example.com")}; },
                  [&](const AccessibilityBlockerEvent& e) {
                      // Recorded on the first event only.
                      if (!firstTickWithinPeriod)
                          firstTickWithinPeriod = !periodElapsed;
                      first.append(e);
                  });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isEmpty(); }, 5000));
    EXPECT_EQ(firstTickWithinPeriod, true) << "the first tick does not wait";
    EXPECT_EQ(describe(first.first()), "debug: [Safari] active rules count=1: example.com");

    blocker.start([] { return QList<BlockedSite>{site("example.com")}; },
                  [&second](const AccessibilityBlockerEvent& e) { second.append(e); });
    const qsizetype firstCount = first.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isEmpty(); }, 5000));
    EXPECT_EQ(first.size(), firstCount);
    EXPECT_EQ(describe(second.first()), "debug: [Safari] allow host=example.org, rules count=1: example.com")
        << "one loop, and the summary already reported";

    // Stopped and started again: the summary is remembered.
    blocker.stop();
    second.clear();
    blocker.start([] { return QList<BlockedSite>{site("example.com")}; },
                  [&second](const AccessibilityBlockerEvent& e) { second.append(e); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isEmpty(); }, 5000));
    EXPECT_EQ(describe(second.first()), "debug: [Safari] allow host=example.org, rules count=1: example.com");
    blocker.stop();
}

// With each browser call delayed 100 ms, consecutive ticks are expected to start at least 437 ms
// apart: 200 ms for the two calls plus 237, the 250 ms period less 5 % rounded down, so the period
// counts from the end of a slow tick.
TEST(MonitorLoopTest, WaitsForASlowBrowserAndThenAFullPeriod)
{
    using namespace std::chrono_literals;
    SimulatedDesktop desktop;
    desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                          QStringLiteral("https://example.org/"));
    // This test is about time, so the browser really takes it.
    desktop.browsers().setRealDelays(true);
    desktop.browsers().setResponseDelay(BrowserID::safari, 100ms);
    AccessibilityBlocker blocker(desktop.blockerPlatform());

    QElapsedTimer clock;
    clock.start();
    QList<qint64> tickStarts;
    blocker.start(
        [&] {
            tickStarts.append(clock.elapsed());
            return QList<BlockedSite>{site("example.com")};
        },
        [](const AccessibilityBlockerEvent&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tickStarts.size() >= 2; }, 5000));
    blocker.stop();

    // Two calls of 100 ms each (window count, then address), then 250 ms, less a coarse timer's 5 %.
    EXPECT_GE(tickStarts.at(1) - tickStarts.at(0), 200 + 237);
}

// With no browser, each tick asks for the frontmost application; three such queries mean two idle
// periods, each expected to be at least 475 ms, the 500 ms idle period less 5 %.
TEST(MonitorLoopTest, LooksHalfAsOftenWhileNoBrowserRuns)
{
    SimulatedDesktop desktop;
    AccessibilityBlocker blocker(desktop.blockerPlatform());
    QList<qint64> browserTicks;
    QElapsedTimer clock;
    clock.start();
    blocker.start(
        [&] {
            // The rules closure is expected to run only on ticks that found a browser, so these
            // times mark browser ticks.
            browserTicks.append(clock.elapsed());
            return QList<BlockedSite>{site("example.com")};
        },
        [](const AccessibilityBlockerEvent&) {});
    // Each tick asks which application is in front.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.workspace().frontmostQueries() >= 3; }, 5000));
    // Three ticks, the first at once: two idle periods, less a coarse timer's 5 %.
    EXPECT_GE(clock.elapsed(), 2 * 475);

    desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"), QStringLiteral("https://example.org/"));
    // The gap between the second and third browser ticks is measured, both after the browser was
    // found, so neither gap endpoint sits on an idle period.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browserTicks.size() >= 3; }, 5000));
    blocker.stop();
    // Once a browser was found, the full period: 250 ms less 5 %.
    EXPECT_GE(browserTicks.at(2) - browserTicks.at(1), 237);
}

} // namespace
