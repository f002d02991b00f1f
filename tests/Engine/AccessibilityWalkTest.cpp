/*
 * These tests check how the blocker finds a host in Safari's simulated accessibility tree when
 * reading the browser's URL is refused. WalkScene builds elements under the Safari application
 * element, and judged() reduces the single decision line to the host it names or to "unreadable".
 * The walk covered here ranks address bars above page text and otherwise keeps depth-first order.
 * It shares a budget of 1,500 entered elements between the window pass and the application pass,
 * enters each identity once, and stops 16 levels below a window or 12 below the application. It
 * picks the focused window, then the first listed window, then the application.
 */
#include "BlockerFixture.h"

#include <functional>

using ::testing::ElementsAre;

namespace {

// Safari in front with automation refused, so that every address comes from its
// accessibility tree.
struct WalkScene
{
    WalkScene()
    {
        safari = harness.desktop.launchBrowser(BrowserID::safari, QStringLiteral("Safari"),
                                               QStringLiteral("https://script.example.com/"));
        harness.desktop.bringToFront(safari);
        harness.desktop.browsers().fail(BrowserID::safari, QStringLiteral("Not authorized"));
        // judged() expects the suffix "rules count=1: blocked.example", so this single rule has to
        // stay as it is or every expectation breaks.
        harness.rules = {site("blocked.example")};
    }

    SimulatedAccessibilityTree& ax() { return harness.desktop.accessibility(); }
    AccessibilityElement application() { return harness.desktop.applicationElement(safari); }

    // A null value leaves AXValue unset, which groups and windows rely on. An empty list leaves
    // the children unset rather than setting an empty list.
    AccessibilityElement element(const char* role, const char* value,
                                 const QList<AccessibilityElement>& children = {})
    {
        const AccessibilityElement e = ax().createElement(QString::fromLatin1(role));
        if (value)
            ax().setAttribute(e, QStringLiteral("AXValue"), QString::fromUtf8(value));
        if (!children.isEmpty())
            ax().setChildren(e, children);
        return e;
    }
    // AXTextField is one role the walk ranks as an address bar. The table below shows AXComboBox
    // also counts and AXSearchField does not.
    AccessibilityElement addressBar(const char* value) { return element("AXTextField", value); }
    AccessibilityElement pageText(const char* value) { return element("AXStaticText", value); }
    AccessibilityElement group(const QList<AccessibilityElement>& children)
    {
        return element("AXGroup", nullptr, children);
    }

    // Only AXFocusedWindow is set. The window is not added to the application's children, so tests
    // that need the application pass list it there themselves.
    AccessibilityElement focusedWindow(const QList<AccessibilityElement>& children)
    {
        const AccessibilityElement window = element("AXWindow", nullptr, children);
        ax().setAttribute(application(), QStringLiteral("AXFocusedWindow"), window);
        return window;
    }

    // A chain of groups this many levels deep below the top, ending in an address bar.
    AccessibilityElement chain(int depth, const char* address)
    {
        // depth 1 returns the bare address bar, and each further level wraps it in one group. For
        // example, chain(3) gives group(group(bar)), with the bar at level 3 below whatever the
        // top is attached to.
        AccessibilityElement below = addressBar(address);
        for (int level = 1; level < depth; ++level)
            below = group({below});
        return below;
    }

    // The host the blocker judged in one tick, or "unreadable".
    std::string judged()
    {
        // Any count other than one yields an "unexpected:" string, so the comparison fails and
        // shows every decision line.
        const std::vector<std::string> decisions = harness.decisions();
        if (decisions.size() != 1)
            return "unexpected: " + ::testing::PrintToString(decisions);
        const std::string& line = decisions.front();
        // This exact line is what the blocker logs for Safari when no address could be read from
        // the tree.
        if (line == "debug: [Safari] 无法读取 URL，请确认已允许自动化权限")
            return "unreadable";
        const std::string prefix = "debug: [Safari] allow host=";
        const std::string suffix = ", rules count=1: blocked.example";
        // For example, "debug: [Safari] allow host=bar.example.org, rules count=1:
        // blocked.example" becomes "bar.example.org". Any other shape falls through to
        // "unexpected:".
        if (line.starts_with(prefix) && line.ends_with(suffix))
            return line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        return "unexpected: " + line;
    }

    BlockerHarness harness;
    RunningApplication safari;
};

TEST(AccessibilityWalkTest, RanksAddressBarsFirstAndOtherwiseKeepsTheWalkOrder)
{
    struct Case
    {
        const char* name;
        // The builder receives the scene so that every element belongs to that case's own tree.
        std::function<QList<AccessibilityElement>(WalkScene&)> windowChildren;
        const char* expected;
    };
    const Case cases[] = {
        {"address bar beats an earlier page text",
         [](WalkScene& s) {
             // The link text comes first in walk order, but the address bar still wins. Its value
             // has no scheme and has a path, and only the host is judged.
             return QList{s.group({s.element("AXLink", "https://page.example.com/a")}),
                          s.group({s.addressBar("bar.example.org/path")})};
         },
         "bar.example.org"},
        {"first of two address bars",
         [](WalkScene& s) {
             // The combo box counts as an address bar, and among two address bars the earlier one
             // in walk order wins.
             return QList{s.element("AXComboBox", "https://first.example.org"),
                          s.addressBar("https://second.example.org")};
         },
         "first.example.org"},
        {"page texts depth first",
         [](WalkScene& s) {
             // The walk descends into the first group before the later sibling, so the deeper text
             // is found first.
             return QList{s.group({s.pageText("https://deep.example.com")}),
                          s.pageText("https://shallow.example.com")};
         },
         "deep.example.com"},
        {"first of many page texts",
         [](WalkScene& s) {
             // With twenty candidate page texts and no address bar, the walk takes the first one
             // rather than ranking them further.
             QList<AccessibilityElement> texts;
             for (const char* host :
                  {"one",     "two",     "three",     "four",     "five",     "six",      "seven",
                   "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen", "fourteen",
                   "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"}) {
                 texts.append(s.pageText((std::string("https://") + host + ".example.com").c_str()));
             }
             return texts;
         },
         "one.example.com"},
        {"an element's texts before its children's",
         [](WalkScene& s) {
             // The parent's own AXDescription is read before the walk moves on to its child's
             // text.
             const auto parent = s.group({s.pageText("https://child.example.com")});
             s.ax().setAttribute(parent, QStringLiteral("AXDescription"),
                                 QStringLiteral("https://parent.example.com"));
             return QList{parent};
         },
         "parent.example.com"},
        {"value, then title, then description",
         [](WalkScene& s) {
             // "Hello" yields no host, so the walk falls to the title. The title wins over the
             // description even though the description was set first.
             const auto e = s.pageText("Hello");
             s.ax().setAttribute(e, QStringLiteral("AXDescription"),
                                 QStringLiteral("https://desc.example.com"));
             s.ax().setAttribute(e, QStringLiteral("AXTitle"), QStringLiteral("https://title.example.com"));
             return QList{e};
         },
         "title.example.com"},
        {"an unreadable role is no address bar",
         [](WalkScene& s) {
             // AXRole holds an element list instead of text, so the role is unreadable and this
             // element is not ranked as an address bar.
             const auto noRole = s.ax().createElement(
                 {{QStringLiteral("AXRole"), QList<AccessibilityElement>{}},
                  {QStringLiteral("AXValue"), QStringLiteral("https://norole.example.com")}});
             return QList{noRole, s.pageText("https://page.example.com"),
                          s.addressBar("https://bar.example.org")};
         },
         "bar.example.org"},
        {"a search field is no address bar",
         [](WalkScene& s) {
             // A search field is not ranked as an address bar, so the earlier page text is used.
             return QList{s.pageText("https://page.example.com"),
                          s.element("AXSearchField", "https://search.example.org")};
         },
         "page.example.com"},
        {"texts that are no address are passed over",
         [](WalkScene& s) {
             // Neither of these address-bar values yields a host, so the walk passes over both and
             // reaches the page text.
             return QList{s.addressBar("Search or enter website name"), s.addressBar("localhost:8080"),
                          s.pageText("https://page.example.com")};
         },
         "page.example.com"},
        {"values of another kind count as missing",
         [](WalkScene& s) {
             // AXValue holds an element and AXTitle an element list, so both count as missing and
             // the description supplies the host. The element stored in AXValue is not entered.
             const auto odd = s.ax().createElement(QStringLiteral("AXTextField"));
             s.ax().setAttribute(odd, QStringLiteral("AXValue"), s.pageText("https://inner.example.com"));
             s.ax().setAttribute(odd, QStringLiteral("AXTitle"), QList<AccessibilityElement>{});
             s.ax().setAttribute(odd, QStringLiteral("AXDescription"),
                                 QStringLiteral("https://desc.example.org"));
             // AXChildren holds a string here, so this group counts as having no children, and
             // that string is not taken as an address either.
             const auto notChildren = s.group({});
             s.ax().setAttribute(notChildren, QStringLiteral("AXChildren"),
                                 QStringLiteral("https://text.example.com"));
             return QList{notChildren, s.pageText("https://page.example.com"), odd};
         },
         "desc.example.org"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh scene, so read counts and the budget do not carry over between
        // cases.
        WalkScene scene;
        scene.focusedWindow(c.windowChildren(scene));
        EXPECT_EQ(scene.judged(), c.expected) << c.name;
    }
}

// A window of 40 groups of 50 texts: the walk enters the window, then each group and its
// texts in turn, so the 1,500th element entered is text 18 of group 29.
TEST(AccessibilityWalkTest, EntersAtMostFifteenHundredElements)
{
    struct Case
    {
        int group;
        int text;
        const char* expected;
    };
    // The window plus 29 full groups is 1 + 29 × 51 = 1,480 elements, group 29 is the 1,481st, and
    // its texts 0 to 18 bring the total to 1,500. Text 19 is the 1,501st, and text 49 of group 39
    // is the very last element.
    const Case cases[] = {{29, 18, "bar.example.org"}, {29, 19, "unreadable"}, {39, 49, "unreadable"}};
    for (const Case& c : cases) {
        WalkScene scene;
        QList<AccessibilityElement> groups;
        for (int g = 0; g < 40; ++g) {
            QList<AccessibilityElement> texts;
            for (int t = 0; t < 50; ++t)
                texts.append(g == c.group && t == c.text ? scene.addressBar("https://bar.example.org/")
                                                         : scene.pageText("Item"));
            groups.append(scene.group(texts));
        }
        scene.focusedWindow(groups);

        EXPECT_EQ(scene.judged(), c.expected) << "group " << c.group << " text " << c.text;
        // Exactly 1,500 roles are read in every case, including the one where the address bar is
        // the last element the budget allows.
        EXPECT_EQ(scene.ax().elementsRead(QStringLiteral("AXRole")), 1500);
        // The budget is spent, so the application pass enters nothing.
        EXPECT_EQ(scene.ax().readCount(scene.application(), QStringLiteral("AXRole")), 0);
    }
}

// The window holds 999 texts and no address, so the application pass runs with 500 elements
// left: the application element, a group, and 498 of the group's texts.
TEST(AccessibilityWalkTest, SearchesTheApplicationWithWhatIsLeftOfTheBudget)
{
    struct Case
    {
        int text;
        const char* expected;
    };
    // The window and its 999 texts use 1,000 of the budget. The application and the group then
    // take two more, which leaves texts 0 to 497. So text 497 is found and text 498 is one past
    // the limit.
    const Case cases[] = {{497, "app.example.org"}, {498, "unreadable"}};
    for (const Case& c : cases) {
        WalkScene scene;
        QList<AccessibilityElement> windowTexts;
        for (int t = 0; t < 999; ++t)
            windowTexts.append(scene.pageText("Item"));
        const auto window = scene.focusedWindow(windowTexts);
        QList<AccessibilityElement> appTexts;
        for (int t = 0; t < 1000; ++t)
            appTexts.append(t == c.text ? scene.addressBar("https://app.example.org/")
                                        : scene.pageText("Item"));
        // The window is listed first among the application's children, but the walk has already
        // entered it. It is not entered again, as its role read count of one shows, and it costs
        // no budget here.
        scene.ax().setChildren(scene.application(), {window, scene.group(appTexts)});

        EXPECT_EQ(scene.judged(), c.expected) << "text " << c.text;
        EXPECT_EQ(scene.ax().elementsRead(QStringLiteral("AXRole")), 1500);
        EXPECT_EQ(scene.ax().readCount(window, QStringLiteral("AXRole")), 1);
    }
}

TEST(AccessibilityWalkTest, EntersEveryElementOnceThroughCyclesAndSharedChildren)
{
    WalkScene scene;
    SimulatedAccessibilityTree& ax = scene.ax();
    const auto a = scene.group({});
    const auto b = scene.group({});
    const auto c = scene.pageText("https://shared.example.com/");
    // Another handle of the same platform element as c.
    const auto alias = scene.pageText("https://alias.example.com/");
    // The alias reports the same identity hash as c, so entering it would count as entering c a
    // second time. Its role must therefore never be read.
    ax.setIdentityHash(alias, ax.identityHash(c));
    const auto window = scene.focusedWindow({a, b});
    // Visible children and children differ for the window and for a, and b, c and a all link back
    // into the graph. Every path must still enter each element only once.
    ax.setVisibleChildren(window, {b, a, alias});
    ax.setChildren(a, {c, window});
    ax.setVisibleChildren(a, {c});
    ax.setChildren(b, {c, a, b});
    ax.setChildren(c, {b, window});
    // The application lists all four elements, but since the window pass already finds c's
    // address, the application pass must not start at all.
    ax.setChildren(scene.application(), {window, a, b, c});

    EXPECT_EQ(scene.judged(), "shared.example.com");
    for (const auto element : {window, a, b, c})
        EXPECT_EQ(ax.readCount(element, QStringLiteral("AXRole")), 1) << element.handle;
    EXPECT_EQ(ax.readCount(alias, QStringLiteral("AXRole")), 0);
    EXPECT_EQ(ax.readCount(scene.application(), QStringLiteral("AXRole")), 0) << "the window held an address";
}

TEST(AccessibilityWalkTest, LooksSixteenLevelsBelowTheWindowAndTwelveBelowTheApplication)
{
    struct Case
    {
        bool underWindow;
        int depth;
        const char* expected;
    };
    // Depth counts the levels from the element directly below the window or application down to
    // the address bar. It works at 16 and 12 and fails one level deeper.
    const Case cases[] = {
        {true, 16, "deep.example.org"},
        {true, 17, "unreadable"},
        {false, 12, "deep.example.org"},
        {false, 13, "unreadable"},
    };
    for (const Case& c : cases) {
        WalkScene scene;
        const auto top = scene.chain(c.depth, "https://deep.example.org/");
        // A chain under the application alone has no window, so the application pass, with its
        // shallower limit, is the one that searches it.
        if (c.underWindow)
            scene.focusedWindow({top});
        else
            scene.ax().setChildren(scene.application(), {top});
        EXPECT_EQ(scene.judged(), c.expected)
            << (c.underWindow ? "window" : "application") << " depth " << c.depth;
    }
}

TEST(AccessibilityWalkTest, ChoosesTheFocusedWindowThenTheFirstWindowThenTheApplication)
{
    enum class Focused
    {
        None,
        Second,
        NotAnElement
    };
    struct Case
    {
        const char* name;
        Focused focused;
        bool listsWindows;
        const char* expected;
    };
    const Case cases[] = {
        {"focused window", Focused::Second, true, "second.example.org"},
        {"first listed window", Focused::None, true, "first.example.org"},
        {"focused window of another kind", Focused::NotAnElement, true, "first.example.org"},
        {"no window at all", Focused::None, false, "app.example.org"},
    };
    for (const Case& c : cases) {
        WalkScene scene;
        SimulatedAccessibilityTree& ax = scene.ax();
        // These windows are made with element() rather than focusedWindow(), so AXFocusedWindow
        // stays unset unless a case sets it. Neither window is a child of the application.
        const auto first =
            scene.element("AXWindow", nullptr, {scene.addressBar("https://first.example.org")});
        const auto second =
            scene.element("AXWindow", nullptr, {scene.addressBar("https://second.example.org")});
        ax.setChildren(scene.application(), {scene.addressBar("https://app.example.org")});
        if (c.listsWindows)
            ax.setAttribute(scene.application(), QStringLiteral("AXWindows"), QList{first, second});
        if (c.focused == Focused::Second)
            ax.setAttribute(scene.application(), QStringLiteral("AXFocusedWindow"), second);
        if (c.focused == Focused::NotAnElement)
            ax.setAttribute(scene.application(), QStringLiteral("AXFocusedWindow"), QStringLiteral("window"));
        EXPECT_EQ(scene.judged(), c.expected) << c.name;
    }
}

} // namespace
