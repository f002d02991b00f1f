/*
 * Tests how the model loads and saves its configuration. Cases cover a missing file, a corrupt
 * file, failing loads and saves, reconciliation at load, change notifications, edits by another
 * writer, a held lock file, the last-good fallback and a burst of large saves. An unreadable file
 * must keep its bytes until a load succeeds, while edits stay visible in memory. Results are read
 * back through storedSnapshot, saveAttempts and the raw file bytes.
 */
#include "ModelFixture.h"

#include "Shared/ConfigurationCodec.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Writes raw bytes, so the model meets a file its codec would not produce.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every kind of change the model can save.
void changeEverything(AppViewModel& model)
{
    // Covers enabling, a lock, a pause, a site, a schedule and stopping the lock.
    // startDurationLock(1) puts the lock one hour out, as the lock-file test shows with
    // lockedUntil at 3600 s.
    model.toggleEnabled();
    model.startDurationLock(1);
    model.pause(15);
    model.addSite(QStringLiteral("example.org"), true);
    model.addDailySchedule();
    model.requestStopDurationLock(1);
    model.stopDurationLock();
}
} // namespace

TEST_F(ModelTest, MissingFileLoadsTheSampleAndSaves)
{
    // With no file the model counts as loaded and shows the sample, but writes nothing until the
    // first change.
    model->load();

    EXPECT_TRUE(model->hasLoadedSnapshot());
    EXPECT_EQ(model->snapshot(), BlockConfigurationSnapshot::sample());
    EXPECT_FALSE(hasStoredFile());

    model->toggleEnabled();
    EXPECT_EQ(storedSnapshot(), model->snapshot());
    EXPECT_TRUE(storedSnapshot().activation.isEnabled);
}

TEST_F(ModelTest, CorruptFileIsNeverSavedOverUntilALoadSucceeds)
{
    const QByteArray corrupt = "{\"sites\": [ this is not the configuration";
    writeAll(configurationPath, corrupt);

    model->load();
    // A parse failure leaves hasLoadedSnapshot false and shows the sample.
    EXPECT_FALSE(model->hasLoadedSnapshot());
    EXPECT_EQ(model->snapshot(), BlockConfigurationSnapshot::sample());

    changeEverything(*model);
    // An hour later the tick passes the one-hour lock's end, and even a change from that must not
    // be saved.
    clock->advanceSeconds(3600);
    model->clockTick();

    // The changes are there for the user to see, but the stored bytes are untouched.
    EXPECT_EQ(model->snapshot().sites.last().domain, QStringLiteral("example.org"));
    EXPECT_EQ(model->snapshot().schedules.size(), 1);
    EXPECT_EQ(saveAttempts(), 0);
    EXPECT_EQ(readAll(configurationPath), corrupt);

    // Once the file is readable again, the next load replaces the in-memory changes and saves resume.
    BlockConfigurationSnapshot repaired = enabledSnapshot();
    // Dropping one site makes the reload recognizable: 2 sites, then 3 after the add.
    repaired.sites.removeLast();
    storeSnapshot(repaired);
    model->load();
    EXPECT_TRUE(model->hasLoadedSnapshot());
    EXPECT_EQ(model->snapshot(), repaired);
    model->addSite(QStringLiteral("example.net"), true);
    EXPECT_EQ(storedSnapshot().sites.size(), 3);
}

TEST_F(ModelTest, FailedFirstLoadKeepsChangesInMemoryOnly)
{
    storeSnapshot(enabledSnapshot());
    const QByteArray storedBytes = readAll(configurationPath);
    // Load fails although the file is intact, so the model never counts as loaded.
    store->failLoad = true;

    model->load();
    model->addSite(QStringLiteral("example.org"), true);

    EXPECT_EQ(model->snapshot().sites.size(), 4);
    EXPECT_EQ(saveAttempts(), 0);
    EXPECT_EQ(readAll(configurationPath), storedBytes);
}

TEST_F(ModelTest, LaterFailedLoadKeepsTheLoadedSnapshotAndSaving)
{
    loadedWith(enabledSnapshot());
    model->addSite(QStringLiteral("example.org"), true);
    const BlockConfigurationSnapshot held = model->snapshot();

    store->failLoad = true;
    // A failed reload keeps the previously loaded snapshot and does not stop saving.
    model->load();
    EXPECT_EQ(model->snapshot(), held);

    model->toggleEnabled();
    store->failLoad = false;
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

TEST_F(ModelTest, FailedSaveKeepsTheChangeForTheNextSave)
{
    loadedWith(enabledSnapshot());
    const BlockConfigurationSnapshot before = storedSnapshot();

    store->failSave = true;
    // The save is attempted and fails; the site stays in memory, and the file keeps its earlier
    // contents.
    model->addSite(QStringLiteral("example.org"), true);
    EXPECT_EQ(model->snapshot().sites.size(), 4);
    EXPECT_EQ(storedSnapshot(), before);

    store->failSave = false;
    // The next save, for the pause, carries the earlier site along.
    model->pause(15);
    EXPECT_EQ(storedSnapshot(), model->snapshot());
    EXPECT_EQ(storedSnapshot().sites.size(), 4);
}

TEST_F(ModelTest, LoadReconcilesAtTheLoadInstant)
{
    BlockConfigurationSnapshot snapshot = enabledSnapshot();
    // A lock ending exactly at the load instant counts as expired. Load clears it, switches
    // blocking off, stamps updatedAt with start and saves.
    snapshot.activation.lockedUntil = start;
    storeSnapshot(snapshot);

    model->load();

    EXPECT_FALSE(model->snapshot().activation.isEnabled);
    EXPECT_EQ(model->snapshot().activation.lockedUntil, std::nullopt);
    EXPECT_EQ(model->snapshot().activation.updatedAt, start);
    EXPECT_EQ(storedSnapshot(), model->snapshot());
}

TEST_F(ModelTest, EachChangeNotifiesOnce)
{
    loadedWith(enabledSnapshot());
    int snapshotChanges = 0;
    int nowChanges = 0;
    QObject::connect(model.get(), &AppViewModel::snapshotChanged, model.get(), [&] { ++snapshotChanges; });
    QObject::connect(model.get(), &AppViewModel::nowChanged, model.get(), [&] { ++nowChanges; });

    clock->advanceSeconds(1);
    // startDurationLock emits each signal once. The following tick changes only the time. The
    // refused deletion and the duplicate add emit nothing.
    model->startDurationLock(1);
    EXPECT_EQ(snapshotChanges, 1);
    EXPECT_EQ(nowChanges, 1);

    clock->advanceSeconds(1);
    model->clockTick(); // nothing expired
    EXPECT_EQ(snapshotChanges, 1);
    EXPECT_EQ(nowChanges, 2);

    model->deleteSites({model->snapshot().sites.at(0).id}); // refused under the lock
    model->addSite(QStringLiteral("youtube.com"), true);    // duplicate
    EXPECT_EQ(snapshotChanges, 1);
}

TEST_F(ModelTest, ASaveAfterAnOutsideEditKeepsTheEdit)
{
    loadedWith(enabledSnapshot());

    // Another writer adds a site; the model's next save keeps it, and the model shows it.
    BlockConfigurationSnapshot theirs = storedSnapshot();
    // Written straight to the file, behind the model's back.
    theirs.sites.append({QUuid::createUuid(), QStringLiteral("theirs.example"), true, start});
    storeSnapshot(theirs);
    // The pause save picks up the outside site, and the model takes it on, giving 4 sites.
    model->pause(15);
    model->waitForSave();
    EXPECT_EQ(storedSnapshot(), model->snapshot());
    EXPECT_EQ(model->snapshot().sites.size(), 4);
    EXPECT_TRUE(model->snapshot().activation.pausedUntil);

    // Re-made on their version with the same refusals: under the lock they started, the
    // removal the model allowed on its own copy is refused.
    BlockConfigurationSnapshot locked = storedSnapshot();
    locked.activation.lockedUntil = at(3600);
    storeSnapshot(locked);
    // The model's own copy has no lock, yet the deletion is re-made on the stored version, where
    // the lock refuses it. File and memory both end equal to `locked`.
    model->deleteSites({theirs.sites.last().id});
    model->waitForSave();
    EXPECT_EQ(storedSnapshot(), locked);
    EXPECT_EQ(model->snapshot(), locked);
}

TEST_F(ModelTest, ALockStartedWhileTheFileIsLockedIsSavedAtTheNextTick)
{
    loadedWith(enabledSnapshot());
    // Holding this lock file makes the save fail, and the edit stays counted as unsaved.
    QLockFile other(configurationPath + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));

    model->startDurationLock(1);
    model->waitForSave();
    EXPECT_EQ(model->unsavedEditCount(), 1);
    EXPECT_FALSE(storedSnapshot().activation.lockedUntil);

    other.unlock();
    clock->advanceSeconds(1);
    // The next tick retries the pending save. lockedUntil at 3600 s shows the lock was set at
    // start, one hour out.
    model->clockTick();
    EXPECT_EQ(storedSnapshot().activation.lockedUntil, at(3600));
    EXPECT_EQ(model->unsavedEditCount(), 0);
}

TEST_F(ModelTest, AnUnreadableFileShowsTheLastGoodConfigurationInForce)
{
    BlockConfigurationSnapshot lastGood = enabledSnapshot();
    lastGood.activation.lockedUntil = at(3600);
    // Remembers an encoded snapshot with a lock one hour ahead, then writes a file that won't
    // decode.
    ASSERT_TRUE(LastGoodConfiguration(lastGoodPath).remember(ConfigurationCodec::encode(lastGood)));
    const QByteArray broken = "{\"version\": 2}";
    writeAll(configurationPath, broken);

    model->load();
    EXPECT_EQ(model->storedConfigurationNotice(), QStringLiteral("配置文件无法读取，正在执行上次成功读取的配置"));
    EXPECT_EQ(model->snapshot(), lastGood);
    // The last-good snapshot is in force, so blocking runs under its lock, while edits are kept
    // off the broken file.
    EXPECT_TRUE(model->isBlockingActive());
    model->addSite(QStringLiteral("example.org"), true);
    EXPECT_EQ(saveAttempts(), 0);
    EXPECT_EQ(readAll(configurationPath), broken);

    // Readable again: the notice goes.
    storeSnapshot(enabledSnapshot());
    model->load();
    EXPECT_EQ(model->storedConfigurationNotice(), QString());
}

TEST_F(ModelTest, ManySavesOfALargeConfigurationEndWithTheNewest)
{
    BlockConfigurationSnapshot large = enabledSnapshot();
    // 20,000 extra sites make every save large.
    for (int i = 0; i < 20'000; ++i)
        large.sites.append({QUuid::createUuid(), QStringLiteral("site%1.example").arg(i), true, start});
    loadedWith(large);

    // Each operation returns before its save is done; saves follow one another.
    for (int i = 0; i < 5; ++i)
        model->addSite(QStringLiteral("new%1.example").arg(i), true);
    // Five adds and a toggle each return before their saves finish. The file must still end at the
    // newest snapshot: the sample's 3 sites plus 20,000 plus 5.
    model->toggleEnabled();
    EXPECT_EQ(storedSnapshot(), model->snapshot());
    EXPECT_EQ(model->snapshot().sites.size(), large.sites.size() + 5);
}
