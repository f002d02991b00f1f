/*
 * Exercises ActivityLogStore, which keeps a capped, newest-first list of block events in a JSON
 * file under the temporary home, for both blocked pages and closed applications. Recording returns
 * a QFuture that must be waited on before its Result is read. Reading goes through entries(), and
 * a fresh store on the same file shows what was persisted. The tests also cover setting aside a
 * damaged file, serialising many queued records, and counting a closing once when two stores on
 * one file both report it.
 */
#include "Shared/ActivityLogCodec.h"
#include "Shared/ActivityLogStore.h"
#include "TemporaryHome.h"
#include "TestInstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Blocks until the queued write finishes, so the caller sees the stored entry or the error text.
Result<BlockActivity> recordNow(ActivityLogStore& store, const QString& host, const QDateTime& at)
{
    QFuture<Result<BlockActivity>> future =
        store.record(host, QStringLiteral("example.com"), std::nullopt, at);
    future.waitForFinished();
    return future.result();
}

TEST(ActivityLogStoreTest, KeepsTheNewestEntriesNewestFirst)
{
    TemporaryHome home;
    // The argument caps the log, so here only the three newest entries survive.
    ActivityLogStore store(3);
    EXPECT_EQ(store.filePath(), home.activityLogFile());
    // A missing file reads as an empty log, not as an error.
    ASSERT_TRUE(store.entries());
    EXPECT_TRUE(store.entries()->isEmpty());

    // The milliseconds in this instant show that blockedAt keeps sub-second precision through the
    // record.
    QDateTime at = utc("2026-03-02T01:00:00.001Z");
    for (int i = 0; i < 5; ++i) {
        const auto recorded = recordNow(store, QStringLiteral("h%1.example.com").arg(i), at.addSecs(i));
        ASSERT_TRUE(recorded) << recorded.error().toStdString();
        EXPECT_EQ(recorded->blockedAt, at.addSecs(i));
    }

    // A second store reads the file afresh, so these checks see what was written to disk and not a
    // cache. Of h0 to h4 only h4, h3 and h2 remain, newest first.
    const auto entries = ActivityLogStore(3).entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ(entries->at(0).hostname, QStringLiteral("h4.example.com"));
    EXPECT_EQ(entries->at(2).hostname, QStringLiteral("h2.example.com"));
    EXPECT_EQ(entries->at(0).matchedDomain, QStringLiteral("example.com"));
    EXPECT_FALSE(entries->at(0).presetName);
    // The store gives each entry an id of its own, since the caller passes none.
    EXPECT_FALSE(entries->at(0).id.isNull());
}

TEST(ActivityLogStoreTest, QueuedRecordsRunOneAtATimeAndLoseNothing)
{
    TemporaryHome home;
    ActivityLogStore store(1000);
    // All fifty records are queued before any is waited on, so the store has to serialise them
    // itself. Losing one would leave fewer than fifty entries.
    QList<QFuture<Result<BlockActivity>>> futures;
    for (int i = 0; i < 50; ++i)
        futures.append(store.record(QStringLiteral("a.com"), QStringLiteral("a.com"), QStringLiteral("p"),
                                    utc("2026-03-02T01:00:00Z")));
    for (auto& future : futures) {
        future.waitForFinished();
        EXPECT_TRUE(future.result());
    }
    EXPECT_EQ(store.entries()->size(), 50);
    EXPECT_EQ(store.entries()->at(0).presetName, QStringLiteral("p"));
}

TEST(ActivityLogStoreTest, UnreadableLogIsKeptAsideBeforeANewOneStarts)
{
    TemporaryHome home;
    QDir().mkpath(QFileInfo(home.activityLogFile()).absolutePath());
    QFile file(home.activityLogFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The id is a number, which makes the decoder refuse the file and name the offending path.
    file.write("{\"version\":1,\"entries\":[{\"id\":3}]}");
    file.close();

    ActivityLogStore store;
    const auto entries = store.entries();
    ASSERT_FALSE(entries);
    EXPECT_TRUE(entries.error().contains(QStringLiteral("entries[0].id"))) << entries.error().toStdString();

    // Recording must still succeed after a read failure: the damaged file is copied to a
    // "corrupt-" name, and then a new log starts with this single entry.
    ASSERT_TRUE(recordNow(store, QStringLiteral("a.com"), utc("2026-03-02T01:00:00Z")));
    EXPECT_EQ(store.entries()->size(), 1);
    const QStringList copies = QFileInfo(home.activityLogFile())
                                   .absoluteDir()
                                   .entryList({QStringLiteral("activity-log.json.corrupt-*")}, QDir::Files);
    EXPECT_EQ(copies.size(), 1);
}

TEST(ActivityLogStoreTest, RecordsEachClosingOnceForBothPrograms)
{
    TemporaryHome home;
    // Each program has its own store on the same file.
    ActivityLogStore agent;
    ActivityLogStore application;
    // Returns the store's Result for one closing of the same desktop id, where a present inner
    // value means the closing was written and an empty one means it was treated as already logged.
    const auto close = [](ActivityLogStore& store, qint64 processID, const QDateTime& at) {
        auto future = store.recordApplicationClosing(QStringLiteral("游戏"),
                                                     {QStringLiteral("org.example.Game.desktop"), processID}, at);
        future.waitForFinished();
        return future.result();
    };
    const QDateTime at = utc("2026-03-02T01:00:00Z");
    const struct
    {
        const char* label;
        ActivityLogStore& store;
        qint64 processID;
        qint64 secondsLater;
        bool recorded;
    } steps[] = {
        {"the first program to record it", agent, 100, 0, true},
        {"the other program, the same closing", application, 100, 1, false},
        {"the application started again", application, 250, 4, true},
        {"the same process id much later (reused)", agent, 100, 120, true},
    };
    for (const auto& step : steps) {
        const auto result = close(step.store, step.processID, at.addSecs(step.secondsLater));
        ASSERT_TRUE(result) << step.label << ": " << result.error().toStdString();
        EXPECT_EQ(result->has_value(), step.recorded) << step.label;
    }
    // Three of the four steps were written, and the newest, the reused id, comes first.
    const auto entries = agent.entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ(entries->at(0).application, (ClosedApplication{QStringLiteral("org.example.Game.desktop"), 100}));
    EXPECT_EQ(entries->at(0).blockedAt, at.addSecs(120));
}

TEST(ActivityLogStoreTest, AClosingReadsAsAnEntryForReadersThatKnowOnlyPages)
{
    TemporaryHome home;
    ActivityLogStore store;
    auto closing = store.recordApplicationClosing(QStringLiteral("游戏"),
                                                  {QStringLiteral("org.example.Game.desktop"), 42},
                                                  utc("2026-03-02T01:00:00Z"));
    closing.waitForFinished();
    ASSERT_TRUE(closing.result());

    QFile file(home.activityLogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject entry =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entries")).toArray().at(0).toObject();
    // What a page entry has, with sensible values, and the application beside it.
    EXPECT_EQ(entry.value(QStringLiteral("hostname")).toString(), QStringLiteral("游戏"));
    // A closing puts the application's display name in hostname and its desktop id in
    // matchedDomain, so readers that only know page entries still find every field they expect.
    EXPECT_EQ(entry.value(QStringLiteral("matchedDomain")).toString(), QStringLiteral("org.example.Game.desktop"));
    EXPECT_TRUE(entry.value(QStringLiteral("id")).isString());
    EXPECT_TRUE(entry.value(QStringLiteral("blockedAt")).isString());
    EXPECT_EQ(entry.value(QStringLiteral("application")).toObject().value(QStringLiteral("processID")).toInt(), 42);

    // A page entry has no application; a malformed application object is an error naming it.
    ASSERT_TRUE(recordNow(store, QStringLiteral("a.example.com"), utc("2026-03-02T01:00:01Z")));
    EXPECT_FALSE(store.entries()->at(0).application);
    // A processID given as a string must make the whole decode fail, naming the application object
    // of the first entry.
    QByteArray text = R"({"version":1,"entries":[{"id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427",
        "blockedAt":"2026-03-02T01:00:00Z","hostname":"x","matchedDomain":"y","application":{"processID":"7"}}]})";
    const auto decoded = ActivityLogCodec::decode(text);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().contains(QStringLiteral("entries[0].application"))) << decoded.error().toStdString();
}

} // namespace
