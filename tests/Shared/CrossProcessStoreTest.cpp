#include "Shared/ActivityLogStore.h"
#include "Shared/ActivityTallyStore.h"
#include "Shared/ConfigurationStore.h"
#include "TestInstants.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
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

    // Every record is counted in the daily tally beside the log, whatever the two wrote at once.
    const auto tally = ActivityTallyStore(ActivityTallyStore::filePathBeside(path)).load();
    ASSERT_TRUE(tally) << tally.error().toStdString();
    EXPECT_EQ(tally->total(), 2 * kPerProcess);
}

TEST(CrossProcessStoreTest, ATallyWriterKilledMidSaveLeavesAWholeFileAndEveryCountItConfirmed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("activity-tally.json"));
    for (int round = 0; round < 3; ++round) {
        const qint64 before = ActivityTallyStore(path).load().value().total();
        QProcess writer;
        writer.start(kWorker, {QStringLiteral("count"), path});
        ASSERT_TRUE(writer.waitForStarted());
        // Killed at some point of a write: after some counts, with no warning.
        QByteArray printed;
        while (printed.count('\n') < 20 + round * 7 && writer.waitForReadyRead(10000))
            printed += writer.readAllStandardOutput();
        // Never a signal to id 0, which is this whole process group: a writer that ended on its
        // own is a failure of the test, not something to kill.
        ASSERT_EQ(writer.state(), QProcess::Running) << "round " << round << ": the writer ended by itself";
        writer.kill();
        writer.waitForFinished();
        printed += writer.readAllStandardOutput();
        const QList<QByteArray> lines = printed.trimmed().split('\n');
        const qint64 confirmed = lines.last().toLongLong();
        ASSERT_GT(confirmed, 0);

        const auto tally = ActivityTallyStore(path).load();
        ASSERT_TRUE(tally) << "round " << round << ": " << tally.error().toStdString();
        // The write under way when it died is either all there or not at all.
        EXPECT_GE(tally->total() - before, confirmed) << "round " << round;
        EXPECT_LE(tally->total() - before, confirmed + 1) << "round " << round;
    }
    // The next writer adds exactly its count. A lock file the killed writer left before it said
    // who it was counts as abandoned only once it is a second old: till then the count waits.
    ActivityTallyStore next(path);
    const qint64 before = next.load().value().total();
    (void)next.countSite(QStringLiteral("example.com"), QDateTime::currentDateTimeUtc());
    for (int attempt = 0; attempt < 30 && next.pendingCount() > 0; ++attempt) {
        QThread::msleep(100);
        (void)next.flush();
    }
    EXPECT_EQ(next.pendingCount(), 0);
    EXPECT_EQ(next.load().value().total(), before + 1);
}

} // namespace
