#include "Shared/ConfigurationStore.h"
#include "TemporaryHome.h"
#include "TestInstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

unsigned modeOf(const QString& path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

QStringList corruptCopies(const QString& configurationFile)
{
    const QFileInfo info(configurationFile);
    return info.absoluteDir().entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
}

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
    snapshot.activation.pausedUntil = utc("2026-05-01T10:00:00.250Z");
    ASSERT_TRUE(store.saveSnapshot(snapshot));

    const auto loaded = ConfigurationStore().loadSnapshot();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value(), snapshot);

    EXPECT_EQ(modeOf(home.configurationFile()), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(home.configurationFile()).absolutePath()), 0700u);
    EXPECT_TRUE(corruptCopies(home.configurationFile()).isEmpty());
}

TEST(ConfigurationStoreTest, KeepsOneCopyOfEachUnreadableFile)
{
    TemporaryHome home;
    const QByteArray broken = "{\"version\": 1, \"sites\": [ oops";
    writeFile(home.configurationFile(), broken);

    ConfigurationStore store;
    const auto first = store.loadSnapshot();
    ASSERT_FALSE(first);
    EXPECT_TRUE(first.error().contains(QStringLiteral("not valid JSON"))) << first.error().toStdString();
    EXPECT_TRUE(first.error().contains(home.configurationFile()));

    // The agent retries every second: the same content is kept once.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(store.loadSnapshot());
    QStringList copies = corruptCopies(home.configurationFile());
    ASSERT_EQ(copies.size(), 1);
    QFile copy(QFileInfo(home.configurationFile()).absoluteDir().filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);

    // A different unreadable content gets its own copy; a save then replaces the original only.
    writeFile(home.configurationFile(), "{\"version\": 1, \"sites\": 5}");
    const auto second = store.loadSnapshot();
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().contains(QStringLiteral("\"sites\": expected a list")))
        << second.error().toStdString();
    EXPECT_EQ(corruptCopies(home.configurationFile()).size(), 2);

    ASSERT_TRUE(store.saveSnapshot(BlockConfigurationSnapshot::sample()));
    EXPECT_TRUE(store.loadSnapshot());
    EXPECT_EQ(corruptCopies(home.configurationFile()).size(), 2);
}

TEST(ConfigurationStoreTest, UnreadableFileIsAnErrorNotTheSample)
{
    TemporaryHome home;
    writeFile(home.configurationFile(), QByteArray());
    EXPECT_FALSE(ConfigurationStore().loadSnapshot());

    // A folder where the file should be cannot be read either.
    QFile::remove(home.configurationFile());
    QDir().mkpath(home.configurationFile());
    const auto loaded = ConfigurationStore().loadSnapshot();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(ConfigurationStore().saveSnapshot(BlockConfigurationSnapshot::sample()));
}

TEST(ConfigurationStoreTest, ParsesOnlyWhenTheFileChanged)
{
    TemporaryHome home;
    ConfigurationStore reader;
    ConfigurationStore writer;

    auto loaded = reader.loadSnapshotIfChanged();
    ASSERT_TRUE(loaded && loaded.value());
    EXPECT_EQ(*loaded.value(), BlockConfigurationSnapshot::sample());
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
    EXPECT_FALSE(reader.loadSnapshotIfChanged().value());

    // Same size, new content.
    snapshot.sites[0].domain = QStringLiteral("yautube.com");
    ASSERT_TRUE(writer.saveSnapshot(snapshot));
    loaded = reader.loadSnapshotIfChanged();
    ASSERT_TRUE(loaded && loaded.value());
    EXPECT_EQ(loaded.value()->sites[0].domain, QStringLiteral("yautube.com"));

    // Unreadable: an error on every poll, not a silent "unchanged".
    writeFile(home.configurationFile(), "{");
    EXPECT_FALSE(reader.loadSnapshotIfChanged());
    EXPECT_FALSE(reader.loadSnapshotIfChanged());
}

} // namespace
