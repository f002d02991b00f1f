#include "Shared/ActivityLogStore.h"
#include "Shared/ConfigurationStore.h"
#include "TestInstants.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kWorker = QStringLiteral(STORE_WORKER_PATH);

TEST(CrossProcessStoreTest, AReaderNeverSeesATornConfiguration)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("configuration.json"));
    ConfigurationStore store(path);

    // Two snapshots of very different sizes, so a torn read could not parse.
    BlockConfigurationSnapshot small = BlockConfigurationSnapshot::sample();
    BlockConfigurationSnapshot large = small;
    for (int i = 0; i < 2000; ++i)
        large.sites.append({QUuid::createUuid(), QStringLiteral("site%1.example.com").arg(i), true,
                            utc("2026-03-01T00:00:00Z")});
    ASSERT_TRUE(store.saveSnapshot(small));

    QProcess reader;
    reader.start(kWorker, {QStringLiteral("read-config"), path});
    ASSERT_TRUE(reader.waitForStarted());
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(store.saveSnapshot(i % 2 ? small : large));

    QFile stop(path + QStringLiteral(".stop"));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QString output = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_EQ(reader.exitCode(), 0) << output.toStdString() << reader.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("failures=0"))) << output.toStdString();
}

TEST(CrossProcessStoreTest, TwoProcessesRecordingAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("activity-log.json"));
    constexpr int kPerProcess = 150;

    QProcess first;
    QProcess second;
    first.start(kWorker,
                {QStringLiteral("record"), path, QString::number(kPerProcess), QStringLiteral("first")});
    second.start(kWorker,
                 {QStringLiteral("record"), path, QString::number(kPerProcess), QStringLiteral("second")});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    const auto entries = ActivityLogStore(100000, path).entries();
    ASSERT_TRUE(entries) << entries.error().toStdString();
    QSet<QString> hosts;
    for (const BlockActivity& entry : entries.value())
        hosts.insert(entry.hostname);
    EXPECT_EQ(entries->size(), 2 * kPerProcess);
    EXPECT_EQ(hosts.size(), 2 * kPerProcess);
}

} // namespace
