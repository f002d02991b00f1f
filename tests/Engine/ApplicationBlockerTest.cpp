#include "Engine/ApplicationBlocker.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

// Processes a test lays out, and the signals the blocker sends them.
class FakeProcessTable : public ProcessTable
{
public:
    QList<RunningProcess> running;
    QList<std::pair<qint64, Signal>> sent;
    int scans = 0;
    // As if every listed process ended between the listing and the signal.
    bool refusesSignals = false;

    QList<RunningProcess> processes() override
    {
        ++scans;
        return running;
    }
    bool send(const RunningProcess& process, Signal signal) override
    {
        if (refusesSignals)
            return false;
        const bool present =
            std::any_of(running.cbegin(), running.cend(), [&process](const RunningProcess& p) {
                return p.processID == process.processID && p.startTicks == process.startTicks;
            });
        if (present)
            sent.append({process.processID, signal});
        return present;
    }
    void end(qint64 processID)
    {
        running.removeIf([processID](const RunningProcess& p) { return p.processID == processID; });
    }
};

RunningProcess process(qint64 id, const char* executable, qint64 parent = 1, qint64 startTicks = 1000)
{
    RunningProcess p;
    p.processID = id;
    p.parentID = parent;
    p.startTicks = startTicks;
    p.executable = QString::fromUtf8(executable);
    p.arguments = {p.executable};
    return p;
}

BlockedApplication blocked(const char* id, const char* executable)
{
    return BlockedApplication{QUuid::createUuid(),
                              QString::fromUtf8(id),
                              QString::fromUtf8(id),
                              {QString::fromUtf8(executable)},
                              {},
                              {},
                              QDateTime::currentDateTimeUtc()};
}

class ApplicationBlockerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        blocker.start([this] { return rules; },
                      [this](const ApplicationClosing& closing) { closings.append(closing); });
    }

    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    QList<BlockedApplication> rules;
    QList<ApplicationClosing> closings;
    ApplicationBlocker blocker{table, clock};
};

TEST_F(ApplicationBlockerTest, AsksEachProcessOnceAndEndsWhatOutlivesTheDelay)
{
    rules = {blocked("game.desktop", "/opt/game"), blocked("chat.desktop", "/opt/chat")};
    table->running = {process(10, "/opt/game"), process(11, "/opt/game-helper", 10),
                      process(12, "/opt/game", 10), process(20, "/opt/chat"), process(30, "/usr/bin/editor")};
    blocker.tick();

    using S = ProcessTable::Signal;
    EXPECT_EQ(table->sent,
              (QList<std::pair<qint64, S>>{
                  {10, S::Terminate}, {11, S::Terminate}, {12, S::Terminate}, {20, S::Terminate}}));
    ASSERT_EQ(closings.size(), 2);
    EXPECT_EQ(closings[0].application.desktopFileID, QStringLiteral("game.desktop"));
    EXPECT_EQ(closings[0].processIDs, (QList<qint64>{10, 11, 12}));
    EXPECT_EQ(closings[1].processIDs, (QList<qint64>{20}));

    // 10 ends at once; 11 and 12 ignore the request; 12's id goes to a new process of the game.
    table->end(10);
    table->end(12);
    table->running.append(process(12, "/opt/game", 1, 2000));
    table->sent.clear();
    closings.clear();
    clock->advanceMilliseconds(2900);
    blocker.tick();
    // The new 12 is a new start: asked to end, a closing of its own. The old 12 is not killed.
    EXPECT_EQ(table->sent, (QList<std::pair<qint64, S>>{{12, S::Terminate}}));
    ASSERT_EQ(closings.size(), 1);
    EXPECT_EQ(closings[0].processIDs, (QList<qint64>{12}));

    table->sent.clear();
    clock->advanceMilliseconds(100);
    blocker.tick();
    // Three seconds after the request: 11 and 20 are still there.
    EXPECT_EQ(table->sent, (QList<std::pair<qint64, S>>{{11, S::Kill}, {20, S::Kill}}));
    EXPECT_EQ(closings.size(), 1);
}

TEST_F(ApplicationBlockerTest, LooksAtNoProcessWithoutRules)
{
    table->running = {process(10, "/opt/game")};
    blocker.tick();
    EXPECT_EQ(table->scans, 0);

    rules = {blocked("game.desktop", "/opt/game")};
    blocker.tick();
    EXPECT_EQ(table->scans, 1);
    EXPECT_EQ(closings.size(), 1);

    // A pause: the rules in force are none, and the game started again keeps running.
    rules.clear();
    table->running = {process(40, "/opt/game", 1, 5000)};
    table->sent.clear();
    clock->advanceSeconds(5);
    blocker.tick();
    EXPECT_EQ(table->scans, 1);
    EXPECT_TRUE(table->sent.isEmpty());
}

TEST_F(ApplicationBlockerTest, ReportsNoClosingWhenTheProcessEndedBeforeTheSignal)
{
    rules = {blocked("game.desktop", "/opt/game")};
    table->running = {process(10, "/opt/game")};
    table->refusesSignals = true;
    blocker.tick();
    EXPECT_TRUE(closings.isEmpty());
    EXPECT_EQ(blocker.pendingCount(), 0);

    // Seen again on the next look, it is asked then.
    table->refusesSignals = false;
    blocker.tick();
    EXPECT_EQ(closings.size(), 1);
}

} // namespace
