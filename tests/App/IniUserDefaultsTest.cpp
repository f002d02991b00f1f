/*
 * Checks IniUserDefaults, an INI-file key store. The tests cover where its file lives, that
 * strings and numbers survive a new instance, and that a missing key reads as nullopt while an
 * empty string reads back as empty. They also check the file's permission bits, how entries in a
 * hand-written file are typed, and that a failed write is reported. Each test runs inside a
 * TemporaryHome, so the default path points into it.
 */
#include "Platform/linux/IniUserDefaults.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
class IniUserDefaultsTest : public ::testing::Test
{
protected:
    // Declared before path, so defaultFilePath is computed after the temporary home exists;
    // members are built in declaration order.
    TemporaryHome home;
    QString path = IniUserDefaults::defaultFilePath();
};
} // namespace

TEST_F(IniUserDefaultsTest, LivesInTheConfigFolderUnderTheApplicationsName)
{
    EXPECT_EQ(path, home.configHome() + QStringLiteral("/tarnwall/Tarnwall.conf"));
}

TEST_F(IniUserDefaultsTest, ValuesSurviveANewInstanceAndMissingDiffersFromEmpty)
{
    {
        // The writing instance is destroyed at the end of this block, so the reads below come from
        // a fresh instance and the file on disk.
        IniUserDefaults defaults;
        ASSERT_TRUE(defaults.setString(QStringLiteral("lockPasswordHash"), QStringLiteral("ab12")));
        ASSERT_TRUE(defaults.setString(QStringLiteral("lockPasswordSalt"), QString()));
        // A value containing a comma must come back as one string, not split into a list.
        ASSERT_TRUE(defaults.setString(QStringLiteral("withComma"), QStringLiteral("a, b")));
        ASSERT_TRUE(defaults.setNumber(QStringLiteral("cancelUnlockDelayHours"), 1.25));
    }
    const IniUserDefaults reopened;
    EXPECT_EQ(reopened.string(QStringLiteral("lockPasswordHash")), QStringLiteral("ab12"));
    EXPECT_EQ(reopened.string(QStringLiteral("lockPasswordSalt")), QString());
    EXPECT_EQ(reopened.string(QStringLiteral("withComma")), QStringLiteral("a, b"));
    EXPECT_EQ(reopened.number(QStringLiteral("cancelUnlockDelayHours")), 1.25);
    EXPECT_EQ(reopened.string(QStringLiteral("neverWritten")), std::nullopt);
    EXPECT_EQ(reopened.number(QStringLiteral("neverWritten")), std::nullopt);
    // A key that holds a text does not read back as a number.
    EXPECT_EQ(reopened.number(QStringLiteral("lockPasswordHash")), std::nullopt);
}

TEST_F(IniUserDefaultsTest, RemoveMakesTheKeyMissing)
{
    IniUserDefaults defaults;
    ASSERT_TRUE(defaults.setString(QStringLiteral("lockPasswordHash"), QStringLiteral("ab12")));
    ASSERT_TRUE(defaults.remove(QStringLiteral("lockPasswordHash")));
    EXPECT_EQ(IniUserDefaults().string(QStringLiteral("lockPasswordHash")), std::nullopt);
}

TEST_F(IniUserDefaultsTest, FileIsReadableByTheUserOnly)
{
    ASSERT_TRUE(IniUserDefaults().setString(QStringLiteral("lockPasswordHash"), QStringLiteral("ab12")));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the owner's read and write bits may be set: 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << std::oct << (info.st_mode & 0777);
}

TEST_F(IniUserDefaultsTest, HandEditedFileIsReadAndAListIsNotAText)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In a hand-written file an unquoted comma turns the value into a list, so string() reports
    // that key as missing rather than joining its parts.
    file.write("[General]\nlockPasswordHash=ab12\nlockPasswordSalt=abc, def\ncancelUnlockDelayHours=0.5\n");
    file.close();

    const IniUserDefaults defaults;
    EXPECT_EQ(defaults.string(QStringLiteral("lockPasswordHash")), QStringLiteral("ab12"));
    EXPECT_EQ(defaults.string(QStringLiteral("lockPasswordSalt")), std::nullopt);
    EXPECT_EQ(defaults.number(QStringLiteral("cancelUnlockDelayHours")), 0.5);
}

TEST_F(IniUserDefaultsTest, WriteThatCannotBeSavedReportsFailure)
{
    // A file where the folder should be: nothing can be created below it.
    QFile blocker(home.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // An explicit path overrides the default location, here one whose parent is a plain file.
    IniUserDefaults defaults(blocker.fileName() + QStringLiteral("/Tarnwall.conf"));
    EXPECT_FALSE(defaults.setString(QStringLiteral("lockPasswordHash"), QStringLiteral("ab12")));
}
