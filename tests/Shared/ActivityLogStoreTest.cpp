#include "Shared/ActivityLogStore.h"
#include "TemporaryHome.h"
#include "TestInstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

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
    ActivityLogStore store(3);
    EXPECT_EQ(store.filePath(), home.activityLogFile());
    ASSERT_TRUE(store.entries());
    EXPECT_TRUE(store.entries()->isEmpty());

    QDateTime at = utc("2026-03-02T01:00:00.001Z");
    for (int i = 0; i < 5; ++i) {
        const auto recorded = recordNow(store, QStringLiteral("h%1.example.com").arg(i), at.addSecs(i));
        ASSERT_TRUE(recorded) << recorded.error().toStdString();
        EXPECT_EQ(recorded->blockedAt, at.addSecs(i));
    }

    const auto entries = ActivityLogStore(3).entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ(entries->at(0).hostname, QStringLiteral("h4.example.com"));
    EXPECT_EQ(entries->at(2).hostname, QStringLiteral("h2.example.com"));
    EXPECT_EQ(entries->at(0).matchedDomain, QStringLiteral("example.com"));
    EXPECT_FALSE(entries->at(0).presetName);
    EXPECT_FALSE(entries->at(0).id.isNull());
}

TEST(ActivityLogStoreTest, QueuedRecordsRunOneAtATimeAndLoseNothing)
{
    TemporaryHome home;
    ActivityLogStore store(1000);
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
    file.write("{\"version\":1,\"entries\":[{\"id\":3}]}");
    file.close();

    ActivityLogStore store;
    const auto entries = store.entries();
    ASSERT_FALSE(entries);
    EXPECT_TRUE(entries.error().contains(QStringLiteral("entries[0].id"))) << entries.error().toStdString();

    ASSERT_TRUE(recordNow(store, QStringLiteral("a.com"), utc("2026-03-02T01:00:00Z")));
    EXPECT_EQ(store.entries()->size(), 1);
    const QStringList copies = QFileInfo(home.activityLogFile())
                                   .absoluteDir()
                                   .entryList({QStringLiteral("activity-log.json.corrupt-*")}, QDir::Files);
    EXPECT_EQ(copies.size(), 1);
}

} // namespace
