/*
 * Checks how the blocker serves a navigation interceptor: the `decide` and `blocked` handlers it
 * installs, and the lists of watched sites it hands over. The fixture builds a platform from the
 * simulated desktop and swaps in a recording interceptor before the engine is made. `start` then
 * gives the engine its rules provider and event sink. `decide` calls the installed handler the way
 * a browser interface would, so the tests can judge addresses without ticks.
 */
#include "BlockerFixture.h"

#include "Engine/BlockPage.h"

namespace {

// Records what the engine tells a browser interface that holds navigations, and lets the test
// ask the engine what such an interface would ask.
class RecordingInterceptor : public NavigationInterceptor
{
public:
    void setHandlers(Handlers newHandlers) override { handlers = std::move(newHandlers); }
    // Appends rather than replaces, so a test can count the handovers and read the latest list.
    void setWatchedSites(const QList<BlockedSite>& sites) override { watched.append(sites); }

    Handlers handlers;
    // Every list handed over, in order.
    QList<QList<BlockedSite>> watched;
};

QStringList domains(const QList<BlockedSite>& sites)
{
    QStringList names;
    for (const BlockedSite& site : sites)
        names.append(site.domain);
    return names;
}

class NavigationDecisionTest : public ::testing::Test
{
protected:
    NavigationDecisionTest()
    {
        BlockerPlatform platform = desktop.blockerPlatform();
        // Set before the engine is built, so the engine gives its handlers and lists to the
        // recorder.
        platform.navigation = interceptor;
        // Kept in a `unique_ptr` so that one test can destroy the engine while the interceptor
        // lives on.
        blocker = std::make_unique<AccessibilityBlocker>(platform);
    }

    void start()
    {
        blocker->start([this] { return rules; },
                       [this](const AccessibilityBlockerEvent& event) { events.append(event); });
    }

    // An empty optional means "let through". The call assumes `start` has installed a `decide`
    // handler.
    std::optional<NavigationBlock> decide(const QString& url) { return interceptor->handlers.decide(url); }

    SimulatedDesktop desktop;
    std::shared_ptr<RecordingInterceptor> interceptor = std::make_shared<RecordingInterceptor>();
    std::unique_ptr<AccessibilityBlocker> blocker;
    // `blocked.test` also covers its subdomains, while `exact.test` (`includesSubdomains` false)
    // covers only itself.
    QList<BlockedSite> rules{site("blocked.test"), site("exact.test", false)};
    QList<AccessibilityBlockerEvent> events;
};

TEST_F(NavigationDecisionTest, JudgesAnAddressAsATickWould)
{
    // Put first so that it wins over `blocked.test` for `first.blocked.test`.
    rules.prepend(site("first.blocked.test"));
    start();
    struct Case
    {
        const char* url;
        // When this is null, `matched` is unused and no block is expected.
        const char* hostname; // null: let through
        const char* matched;
    };
    const Case cases[] = {
        {"http://news.blocked.test:8080/a?b=1", "news.blocked.test", "blocked.test"},
        // First match wins, in the provider's order.
        {"https://first.blocked.test/", "first.blocked.test", "first.blocked.test"},
        {"https://exact.test/x", "exact.test", "exact.test"},
        {"https://www.exact.test/x", nullptr, nullptr},
        {"https://notblocked.test/", nullptr, nullptr},
        {"data:text/html;charset=utf-8,%3C!doctype", nullptr, nullptr},
        {"about:blank", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString url = QString::fromUtf8(c.url);
        const std::optional<NavigationBlock> block = decide(url);
        if (!c.hostname) {
            EXPECT_FALSE(block);
            continue;
        }
        ASSERT_TRUE(block);
        EXPECT_EQ(block->url, url);
        EXPECT_EQ(block->hostname, QString::fromUtf8(c.hostname));
        EXPECT_EQ(block->matchedDomain, QString::fromUtf8(c.matched));
        // The block page is built from the full address and the matched domain, not from the
        // hostname.
        EXPECT_EQ(block->blockPageURL, BlockPage::blockPageURL(url, block->matchedDomain));
    }
    // Judging is silent; only a block that was carried out is reported.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(NavigationDecisionTest, LetsEverythingThroughUnlessMonitoring)
{
    // Before `start`, no rules are consulted at all.
    EXPECT_FALSE(decide(QStringLiteral("https://blocked.test/")));
    start();
    EXPECT_TRUE(decide(QStringLiteral("https://blocked.test/")));
    blocker->stop();
    EXPECT_FALSE(decide(QStringLiteral("https://blocked.test/")));
    ASSERT_FALSE(interceptor->watched.isEmpty());
    // Stopping hands the interceptor an empty list, so it watches nothing.
    EXPECT_TRUE(interceptor->watched.last().isEmpty());
}

TEST_F(NavigationDecisionTest, ACarriedOutBlockIsReportedAsABlockedEvent)
{
    start();
    const std::optional<NavigationBlock> block = decide(QStringLiteral("https://a.blocked.test/p"));
    ASSERT_TRUE(block);
    interceptor->handlers.blocked(*block);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first(), AccessibilityBlockerEvent::blocked(QStringLiteral("https://a.blocked.test/p"),
                                                                 QStringLiteral("a.blocked.test"),
                                                                 QStringLiteral("blocked.test")));
}

TEST_F(NavigationDecisionTest, TheWatchedSitesFollowTheRulesInForce)
{
    // Puts a browser on the desktop so that ticks have something to look at.
    desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"),
                          QStringLiteral("https://a.test/"));
    start();
    blocker->tick();
    ASSERT_EQ(interceptor->watched.size(), 1);
    EXPECT_EQ(domains(interceptor->watched.last()), domains(rules));

    // The same list again, by tick or by judging a navigation: nothing new to watch.
    blocker->tick();
    // `decide` also reads the provider. With the same rules, neither this call nor the tick hands
    // over a new list.
    decide(QStringLiteral("https://a.test/"));
    EXPECT_EQ(interceptor->watched.size(), 1);

    // A lock, a schedule or a pause changes what the provider hands over; a navigation judged
    // before the next tick already sees it, and the tick still reports the new summary once.
    rules = {site("other.test")};
    // Judged before any tick, yet it already uses the new rules and hands over the new list, which
    // makes two handovers.
    EXPECT_FALSE(decide(QStringLiteral("https://blocked.test/")));
    EXPECT_TRUE(decide(QStringLiteral("https://other.test/")));
    ASSERT_EQ(interceptor->watched.size(), 2);
    EXPECT_EQ(domains(interceptor->watched.last()), QStringList{QStringLiteral("other.test")});
    events.clear();
    blocker->tick();
    // Two ticks, but the summary line naming `other.test` appears only once, since the tick
    // reports it only when the rules change.
    blocker->tick();
    const auto summaries =
        std::count_if(events.cbegin(), events.cend(), [](const AccessibilityBlockerEvent& event) {
            return event.message.contains(QStringLiteral("active rules count=1: other.test"));
        });
    EXPECT_EQ(summaries, 1);

    rules.clear();
    blocker->tick();
    EXPECT_TRUE(interceptor->watched.last().isEmpty());
}

TEST_F(NavigationDecisionTest, AnEngineThatIsGoneIsNoLongerAsked)
{
    start();
    blocker.reset();
    // Destroying the engine empties both handlers, so an interceptor that outlives it can call
    // neither one.
    EXPECT_FALSE(interceptor->handlers.decide);
    EXPECT_FALSE(interceptor->handlers.blocked);
    EXPECT_TRUE(interceptor->watched.last().isEmpty());
}

} // namespace
