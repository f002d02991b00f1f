/*
 * Runs the real agent once on a temporary home whose stored configuration blocks example.com with
 * its subdomains, against a simulated desktop whose front browser shows a page on
 * news.example.com. The agent gets a manual clock fixed at one instant, a UTC calendar and a
 * writeLine that discards everything. The test then polls the activity log file until an entry
 * appears. It checks that entry and that the browser now shows a data:text/html page.
 */
#include "TarnwallAgent/TarnwallAgent.h"
#include "tests/support/ManualClock.h"
#include "tests/support/SimulatedDesktop.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestInstants.h"

#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

TEST(AgentBlockingTest, RecordsABlockedPageInTheActivityLog)
{
    TemporaryHome home;
    const QDateTime now = utc("2026-03-01T08:30:00Z");
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {BlockedSite{QUuid::createUuid(), QStringLiteral("example.com"), true, now}};
    snapshot.activation.isEnabled = true;
    snapshot.activation.updatedAt = now;
    // Saved before the agent is built, so the agent's own store on the same file finds the lock
    // enabled when it starts.
    ASSERT_TRUE(ConfigurationStore(home.configurationFile()).saveSnapshot(snapshot));

    SimulatedDesktop desktop;
    desktop.bringToFront(desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"),
                                               QStringLiteral("https://news.example.com/today")));

    TarnwallAgent::Dependencies dependencies;
    dependencies.store = std::make_unique<ConfigurationStore>(home.configurationFile());
    dependencies.engine.activityLogStore =
        std::make_unique<ActivityLogStore>(ActivityLogStore::kDefaultMaxEntries, home.activityLogFile());
    dependencies.engine.platform = desktop.blockerPlatform();
    // The clock never moves, so blockedAt must equal now exactly, as the check below expects.
    dependencies.engine.clock = std::make_shared<ManualClock>(now);
    dependencies.calendar = [] {
        return Calendar(QTimeZone::utc());
    };
    dependencies.writeLine = [](const QByteArray&) {
    };
    TarnwallAgent agent(std::move(dependencies));
    agent.start();

    const ActivityLogStore log(ActivityLogStore::kDefaultMaxEntries, home.activityLogFile());
    // A separate store reads the same log file, and the wait polls for up to 5000 ms until a read
    // succeeds and holds an entry.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto entries = log.entries();
            return entries && !entries.value().isEmpty();
        },
        5000));

    const QList<BlockActivity> entries = log.entries().value();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().hostname, QStringLiteral("news.example.com"));
    EXPECT_EQ(entries.first().matchedDomain, QStringLiteral("example.com"));
    EXPECT_EQ(entries.first().presetName, std::nullopt);
    EXPECT_EQ(entries.first().blockedAt, now);
    EXPECT_TRUE(desktop.browsers().shownURL(BrowserID::chrome).startsWith(QStringLiteral("data:text/html")));
}

} // namespace
