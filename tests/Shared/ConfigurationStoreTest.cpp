/*
 * Tests the store that keeps the blocking configuration as a JSON file in a temporary home. It
 * covers falling back to the sample when the file is missing, private file and folder modes, and
 * one kept copy of each unreadable content. It also covers polling that parses only on change,
 * taking over abandoned lock files, and replaying edits over another writer's version. Each test
 * creates a TemporaryHome before any ConfigurationStore, so a store built without a path uses
 * home.configurationFile(), as the first test checks. The helpers read modes and corrupt copies
 * straight from disk, because the store's results do not report those side effects.
 */
#include "Shared/ConfigurationStore.h"
#include "TemporaryHome.h"
#include "TestInstants.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Creates the parent folders first, so a file can be placed before the store has made its folder.
// An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
// failed open, with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Masks with 0777 to keep only the permission bits, so results compare directly with 0600 or 0700.
// It returns 0 when stat fails, which never equals an expected mode, so a missing path fails the
// check instead of passing.
unsigned modeOf(const QString& path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Matches the configuration's file name followed by ".corrupt-" and any suffix in the same folder,
// which is how these tests count the copies the store keeps of content it could not read.
QStringList corruptCopies(const QString& configurationFile)
{
    const QFileInfo info(configurationFile);
    return info.absoluteDir().entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
}

// A missing file is not an error: loading yields exactly the sample. The checks also pin the
// sample as disabled and holding at least one site.
TEST(ConfigurationStoreTest, MissingFileLoadsTheSample)
{
    TemporaryHome home;
    ConfigurationStore store;
    EXPECT_EQ(store.filePath(), home.configurationFile());
    const auto loaded = store.loadSnapshot();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value(), BlockConfigurationSnapshot::sample());
    EXPECT_FALSE(loaded->activation.isEnabled);
    EXPECT_FALSE(loaded->sites.isEmpty());
}

TEST(ConfigurationStoreTest, SavesPrivatelyAndLoadsWhatWasSaved)
{
    TemporaryHome home;
    ConfigurationStore store;
    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.activation.isEnabled = true;
    // The fractional second makes the whole-snapshot comparison below also check that pausedUntil
    // keeps its milliseconds through a save and load.
    snapshot.activation.pausedUntil = utc("2026-05-01T10:00:00.250Z");
    ASSERT_TRUE(store.saveSnapshot(snapshot));

    // A new store does the loading, so the equality holds for what is on disk and not for state
    // kept by the store that saved.
    const auto loaded = ConfigurationStore().loadSnapshot();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value(), snapshot);

    // The file must be 0600 and its folder 0700, readable and listable by the owner only.
    EXPECT_EQ(modeOf(home.configurationFile()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(home.configurationFile()).absolutePath()), 0700u);
    // A good save and load must leave no corrupt copy behind.
    EXPECT_TRUE(corruptCopies(home.configurationFile()).isEmpty());
}

TEST(ConfigurationStoreTest, KeepsOneCopyOfEachUnreadableFile)
{
    TemporaryHome home;
    // Truncated JSON, so parsing fails at the syntax level.
    const QByteArray broken = "{\"version\": 1, \"sites\": [ oops";
    writeFile(home.configurationFile(), broken);

    ConfigurationStore store;
    const auto first = store.loadSnapshot();
    ASSERT_FALSE(first);
    // The error must name both the kind of failure and the file's path.
    EXPECT_TRUE(first.error().contains(QStringLiteral("not valid JSON"))) << first.error().toStdString();
    EXPECT_TRUE(first.error().contains(home.configurationFile()));

    // The agent retries every second: the same content is kept once.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(store.loadSnapshot());
    // Four failed loads of identical bytes leave exactly one copy, so copies are made per distinct
    // content, not per attempt.
    QStringList copies = corruptCopies(home.configurationFile());
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(home.configurationFile()).absoluteDir().filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);

    // A different unreadable content gets its own copy; a save then replaces the original only.
    writeFile(home.configurationFile(), "{\"version\": 1, \"sites\": 5}");
    // Well-formed JSON with the wrong type for "sites" fails schema checks. Its content differs
    // from the first, so a second copy appears.
    const auto second = store.loadSnapshot();
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().contains(QStringLiteral("\"sites\": expected a list")))
        << second.error().toStdString();
    EXPECT_EQ(corruptCopies(home.configurationFile()).size(), 2);

    // Saving over the unreadable file succeeds, and both earlier copies stay in place.
    ASSERT_TRUE(store.saveSnapshot(BlockConfigurationSnapshot::sample()));
    EXPECT_TRUE(store.loadSnapshot());
    EXPECT_EQ(corruptCopies(home.configurationFile()).size(), 2);
}

TEST(ConfigurationStoreTest, UnreadableFileIsAnErrorNotTheSample)
{
    TemporaryHome home;
    // An empty file is reported as an error rather than treated like a missing file that would
    // yield the sample.
    writeFile(home.configurationFile(), QByteArray());
    EXPECT_FALSE(ConfigurationStore().loadSnapshot());

    // A folder where the file should be cannot be read either.
    QFile::remove(home.configurationFile());
    // mkpath on the file's own path puts a directory there. Both load and save must then fail
    // rather than fall back or replace it.
    QDir().mkpath(home.configurationFile());
    const auto loaded = ConfigurationStore().loadSnapshot();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(ConfigurationStore().saveSnapshot(BlockConfigurationSnapshot::sample()));
}

// loadSnapshotIfChanged fails only for unreadable content. On success its value is empty when
// nothing changed and holds the snapshot otherwise. The reader and writer are separate stores, so
// the reader can learn of changes only from the file.
TEST(ConfigurationStoreTest, ParsesOnlyWhenTheFileChanged)
{
    TemporaryHome home;
    ConfigurationStore reader;
    ConfigurationStore writer;

    auto loaded = reader.loadSnapshotIfChanged();
    ASSERT_TRUE(loaded && loaded.value());
    EXPECT_EQ(*loaded.value(), BlockConfigurationSnapshot::sample());
    // The file is still missing, so the second poll reports no change, even though the first one
    // returned the sample.
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value()) << "still missing";

    BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
    snapshot.activation.isEnabled = true;
    ASSERT_TRUE(writer.saveSnapshot(snapshot));
    loaded = reader.loadSnapshotIfChanged();
    ASSERT_TRUE(loaded && loaded.value());
    EXPECT_EQ(*loaded.value(), snapshot);
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value());

    // Rewritten with the same bytes: nothing new.
    ASSERT_TRUE(writer.saveSnapshot(snapshot));
    // The file is written anew with identical bytes, and the test demands "unchanged", so
    // rewriting alone must not count as a change.
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value());

    // Same size, new content.
    snapshot.sites[0].domain = QStringLiteral("yautube.com");
    // The new domain keeps the file the same size, so a size comparison alone would miss this
    // change.
    ASSERT_TRUE(writer.saveSnapshot(snapshot));
    loaded = reader.loadSnapshotIfChanged();
    ASSERT_TRUE(loaded && loaded.value());
    EXPECT_EQ(loaded.value()->sites[0].domain, QStringLiteral("yautube.com"));

    // Unreadable: an error once per distinct content, then "unchanged" without parsing again,
    // also when the same bytes are written anew.
    writeFile(home.configurationFile(), "{");
    // The first poll of unreadable bytes fails and sets isStoredFileUnreadable. The next poll
    // succeeds with an empty value, so the error is reported once per content.
    EXPECT_FALSE(reader.loadSnapshotIfChanged());
    EXPECT_TRUE(reader.isStoredFileUnreadable());
    ASSERT_TRUE(reader.loadSnapshotIfChanged());
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value());
    // Deleting the file and writing the same unreadable bytes again still polls as unchanged.
    QFile::remove(home.configurationFile());
    writeFile(home.configurationFile(), "{");
    ASSERT_TRUE(reader.loadSnapshotIfChanged());
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value());
    // Different unreadable content is a new error.
    writeFile(home.configurationFile(), "[]");
    EXPECT_FALSE(reader.loadSnapshotIfChanged());
}

// After the permissions are loosened by hand, one read must tighten both the file and its folder
// again.
TEST(ConfigurationStoreTest, ReadingMakesTheFileAndFolderPrivateAgain)
{
    TemporaryHome home;
    ASSERT_TRUE(ConfigurationStore().saveSnapshot(BlockConfigurationSnapshot::sample()));
    const QString folder = QFileInfo(home.configurationFile()).absolutePath();
    ::chmod(QFile::encodeName(home.configurationFile()).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0755);

    ConfigurationStore reader;
    ASSERT_TRUE(reader.loadSnapshotIfChanged());
    EXPECT_EQ(modeOf(home.configurationFile()), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);

    // A poller that has the content already notices a change of mode alone.
    ::chmod(QFile::encodeName(home.configurationFile()).constData(), 0640);
    // The content is already known, so the poll reports no change, yet it still resets a mode that
    // was loosened alone.
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value());
    EXPECT_EQ(modeOf(home.configurationFile()), 0600u);
}

// A lock file found beside the configuration when a save begins.
struct LockCase
{
    // Printed by PrintTo and in failure messages.
    const char* description;
    // Written as the whole lock file.
    QByteArray content;
    // How far the lock's modification time is set into the past before the save.
    qint64 ageSeconds;
    // Whether the save is expected to succeed with this lock present.
    bool saves;
};

// GoogleTest calls this to print a parameter, so failures show the description instead of the raw
// struct.
void PrintTo(const LockCase& c, std::ostream* out)
{
    *out << c.description;
}

class StaleLockTest : public ::testing::TestWithParam<LockCase>
{};

// Places a lock with the given content and age beside the configuration, then checks both that the
// save's outcome matches the case and that it returns within a second either way.
TEST_P(StaleLockTest, AbandonedLocksAreTakenOverAtOnceAndNoSaveWaitsLong)
{
    const LockCase& c = GetParam();
    TemporaryHome home;
    const QString lockPath = home.configurationFile() + QStringLiteral(".lock");
    writeFile(lockPath, c.content);
    QFile lockFile(lockPath);
    // setFileTime needs an open file, hence the ReadWrite open after writing.
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                                     QFileDevice::FileModificationTime));
    lockFile.close();

    ConfigurationStore store;
    QElapsedTimer timer;
    timer.start();
    const Result<void> saved = store.saveSnapshot(BlockConfigurationSnapshot::sample());
    // The save's success must equal the case's expectation.
    EXPECT_EQ(saved.ok(), c.saves) << c.description << ": " << saved.error().toStdString();
    // One brief try, never the seconds a main thread cannot spare.
    EXPECT_LT(timer.elapsed(), 1000) << c.description;
}

// Empty or garbage locks two seconds old are taken over. A lock naming a process that is gone is
// taken over even when fresh. A fresh empty lock is respected, so that save fails. Tests are named
// by index because the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    LockFiles, StaleLockTest,
    ::testing::Values(LockCase{"empty, left by a process killed while creating it", QByteArray(), 2, true},
                      LockCase{"garbage", QByteArray("\x01\x02 not a lock"), 2, true},
                      LockCase{"owned by a process that is gone",
                               "999999999\nTarnwallAgent\n" + QSysInfo::machineHostName().toUtf8() + "\n", 0, true},
                      LockCase{"empty and just created: its writer may be about to fill it", QByteArray(), 0, false}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::to_string(info.index); });

// A QLockFile held by this live process must make the save fail at once, without writing the
// configuration. The folder is made first because the lock file lives in it, and tryLock(0) does
// not wait.
TEST(ConfigurationStoreTest, ALiveOwnersLockMakesTheSaveFailFast)
{
    TemporaryHome home;
    QDir().mkpath(QFileInfo(home.configurationFile()).absolutePath());
    QLockFile owner(home.configurationFile() + QStringLiteral(".lock"));
    ASSERT_TRUE(owner.tryLock(0));

    ConfigurationStore store;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(store.saveSnapshot(BlockConfigurationSnapshot::sample()));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(QFile::exists(home.configurationFile()));
}

// Takes the snapshot by value, so the caller's copy is left unchanged. It appends a site with a
// new id and true as its third field.
BlockConfigurationSnapshot withSite(BlockConfigurationSnapshot snapshot, const QString& domain)
{
    snapshot.sites.append({QUuid::createUuid(), domain, true, utc("2026-03-01T00:00:00Z")});
    return snapshot;
}

// Builds an edit that returns false, changing nothing, when the domain is already present, and
// otherwise appends it and returns true. The same edit is applied locally and also passed to
// saveEdited for replay on the version on disk.
ConfigurationEdit addSite(const QString& domain)
{
    return [domain](BlockConfigurationSnapshot& snapshot) {
        for (const BlockedSite& site : snapshot.sites) {
            if (site.domain == domain)
                return false;
        }
        snapshot.sites.append({QUuid::createUuid(), domain, true, utc("2026-03-01T00:00:00Z")});
        return true;
    };
}

// Collects the domains in list order, for contains and count checks.
QStringList domains(const BlockConfigurationSnapshot& snapshot)
{
    QStringList result;
    for (const BlockedSite& site : snapshot.sites)
        result.append(site.domain);
    return result;
}

// saveEdited takes our edited snapshot together with the edits that produced it, so that when the
// file changed after our load it can replay those edits on the newer version.
TEST(ConfigurationStoreTest, ASaveAfterAnOutsideEditKeepsTheEdit)
{
    TemporaryHome home;
    ConfigurationStore ours;
    ConfigurationStore theirs;
    const BlockConfigurationSnapshot loaded = ours.loadSnapshot().value();

    // Unchanged since our load: saved as given.
    BlockConfigurationSnapshot mine = loaded;
    ASSERT_TRUE(addSite(QStringLiteral("ours.example"))(mine));
    // Nothing has written since our load, so the given snapshot is saved and reloaded stays false.
    auto saved = ours.saveEdited(mine, {addSite(QStringLiteral("ours.example"))});
    ASSERT_TRUE(saved) << saved.error().toStdString();
    EXPECT_FALSE(saved->reloaded);

    // Another writer adds a site; our next edit goes on top of it.
    ASSERT_TRUE(theirs.saveSnapshot(withSite(mine, QStringLiteral("theirs.example"))));
    BlockConfigurationSnapshot next = mine;
    addSite(QStringLiteral("later.example"))(next);
    saved = ours.saveEdited(next, {addSite(QStringLiteral("later.example"))});
    ASSERT_TRUE(saved) << saved.error().toStdString();
    // Another store wrote in between, so saveEdited replays the edit on their file. The result
    // keeps both sites, and a fresh load shows it is what was written.
    EXPECT_TRUE(saved->reloaded);
    EXPECT_TRUE(domains(saved->snapshot).contains(QStringLiteral("theirs.example")));
    EXPECT_TRUE(domains(saved->snapshot).contains(QStringLiteral("later.example")));
    EXPECT_EQ(ConfigurationStore().loadSnapshot().value(), saved->snapshot);

    // The same refusals on their version: a site they already added is not added twice.
    ASSERT_TRUE(theirs.saveSnapshot(withSite(saved->snapshot, QStringLiteral("both.example"))));
    // Records the file's bytes so the test can show that a replay whose every edit refuses writes
    // nothing.
    const QByteArray before = [&] {
        QFile file(home.configurationFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    BlockConfigurationSnapshot both = saved->snapshot;
    addSite(QStringLiteral("both.example"))(both);
    saved = ours.saveEdited(both, {addSite(QStringLiteral("both.example"))});
    ASSERT_TRUE(saved);
    // Their version already has both.example, so the replayed edit returns false and the domain
    // appears only once.
    EXPECT_EQ(domains(saved->snapshot).count(QStringLiteral("both.example")), 1);
    QFile after(home.configurationFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "nothing to write";

    // Made unreadable meanwhile: nothing is written over it.
    const QByteArray broken = "{\"version\": 2}";
    // Content the store rejects as unreadable. saveEdited must fail and leave those exact bytes in
    // place.
    writeFile(home.configurationFile(), broken);
    EXPECT_FALSE(ours.saveEdited(both, {addSite(QStringLiteral("x.example"))}));
    QFile kept(home.configurationFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

} // namespace
