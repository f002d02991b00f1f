#include "ManualClock.h"
#include "Shared/ConfigurationStore.h"
#include "TarnwallCtl/AppsCommand.h"
#include "TarnwallCtl/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed UTC start keeps createdAt and lock times predictable.
const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// "tarnwallctl apps" over a configuration file and an applications folder of its own: a game
// and a browser installed with desktop entries.
class AppsCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entry's Name carries a zh_CN translation, and the stored and printed name is that
        // translation, as the expectations show.
        install("org.example.Game.desktop", "Game\nName[zh_CN]=游戏", "game");
        install("chromium.desktop", "Chromium", "chromium");
        m_commandLine.add(std::make_unique<AppsCommand>(
            AppsCommand::Sources{configurationFile(), {m_folder.filePath(QStringLiteral("share"))}, m_clock,
                                 [] { return Calendar(QTimeZone::utc()); }}));
    }

    void install(const char* desktopFileID, const QByteArray& name, const char* program)
    {
        const QString path = this->program(program);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile binary(path);
        ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
        // The ELF magic is split into two literals so the hex escape ends after 7f instead of
        // swallowing the hex digit E.
        binary.write("\x7f"
                     "ELF");
        binary.close();
        // The Exec line points at this file, which also gets the owner's execute bit.
        binary.setPermissions(binary.permissions() | QFileDevice::ExeOwner);
        QDir().mkpath(m_folder.filePath(QStringLiteral("share/applications")));
        QFile entry(m_folder.filePath(QStringLiteral("share/applications/") + QLatin1String(desktopFileID)));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // %U is a desktop-entry field code that follows the program path in Exec.
        entry.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + QFile::encodeName(path) + " %U\n");
    }

    QString program(const char* name) const { return m_folder.filePath(QStringLiteral("bin/") + QLatin1String(name)); }

    QString configurationFile() const { return m_folder.filePath(QStringLiteral("config/configuration.json")); }

    // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; on a failed load an empty snapshot comes back.
    BlockConfigurationSnapshot stored() const
    {
        Result<BlockConfigurationSnapshot> loaded = ConfigurationStore(configurationFile()).loadSnapshot();
        EXPECT_TRUE(loaded) << loaded.error().toStdString();
        return loaded ? std::move(loaded).value() : BlockConfigurationSnapshot{};
    }

    void store(const BlockConfigurationSnapshot& snapshot) const
    {
        ASSERT_TRUE(ConfigurationStore(configurationFile()).saveSnapshot(snapshot));
    }

    struct Answer
    {
        int status;
        QString out;
        QString err;
    };

    Answer run(const QStringList& arguments)
    {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // Every call goes through the command line with "apps" first, so the arguments given here
        // are only what follows it.
        const int status = m_commandLine.run(QStringList{QStringLiteral("apps")} + arguments, outStream, errStream);
        // QTextStream buffers its output, so both streams are flushed before the strings are
        // returned.
        outStream.flush();
        errStream.flush();
        return {status, out, err};
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(kStart);

private:
    QTemporaryDir m_folder;
    CommandLine m_commandLine;
};

// Steps in order, each on the file the previous ones left.
TEST_F(AppsCommandTest, EditsTheListWithTheTabsRules)
{
    const auto lockForAnHour = [this] {
        BlockConfigurationSnapshot snapshot = stored();
        snapshot.activation.isEnabled = true;
        snapshot.activation.lockedUntil = m_clock->now().addSecs(3600);
        store(snapshot);
    };
    // One window from minute 0 to minute 1440 on every weekday covers the whole day, so it is
    // active whenever the step runs.
    const auto scheduleAllDay = [this] {
        BlockConfigurationSnapshot snapshot = stored();
        snapshot.schedules = {ScheduleWindow{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("工作"), 0,
                                             1440, WeekdaySet::all(), true}};
        store(snapshot);
    };
    const auto endSchedule = [this] {
        BlockConfigurationSnapshot snapshot = stored();
        snapshot.schedules.clear();
        store(snapshot);
    };
    const char* game = "org.example.Game.desktop";
    // The steps share one configuration file, so each expects the state the previous steps left:
    // the game is added, refused while locked, refused again once the lock has ended but a
    // schedule window is open, and removed once the schedule is cleared. Exit 1 marks a refused
    // action and 2 a malformed command; an empty inOut or inErr matches any text.
    const struct
    {
        const char* label;
        std::vector<const char*> arguments;
        std::function<void()> before;
        int status;
        const char* inOut;
        const char* inErr;
    } steps[] = {
        {"nothing blocked yet", {}, nullptr, 0, "", ""},
        {"an entry that is not installed", {"add", "org.example.Missing.desktop"}, nullptr, 1, "",
         "no desktop entry org.example.Missing.desktop"},
        {"not a desktop file id", {"add", "../applications/org.example.Game.desktop"}, nullptr, 1, "",
         "is not a desktop file id"},
        {"a browser", {"add", "chromium.desktop"}, nullptr, 1, "", "chromium.desktop: "},
        {"an installed application", {"add", game}, nullptr, 0, "org.example.Game.desktop: blocked (游戏)", ""},
        {"the same again", {"add", game}, nullptr, 1, "", "已在屏蔽列表中"},
        {"the list", {}, nullptr, 0, "org.example.Game.desktop\t游戏\n", ""},
        {"removal during a lock", {"remove", game}, lockForAnHour, 1, "", "锁定中不能减少屏蔽应用"},
        {"removal during a schedule window", {"remove", game},
         [this, scheduleAllDay] {
             // Moving 3601 s ahead passes the hour-long lock, so only the schedule can cause this
             // refusal.
             m_clock->advanceSeconds(3601);
             scheduleAllDay();
         },
         1, "", "锁定中不能减少屏蔽应用"},
        {"removal once both are over", {"remove", game}, endSchedule, 0, "no longer blocked", ""},
        {"removal of what is not blocked", {"remove", game}, nullptr, 1, "", "is not blocked"},
        {"an unknown action", {"frob", "x"}, nullptr, 2, "", "expected"},
        {"add without an id", {"add"}, nullptr, 2, "", "expected"},
    };
    for (const auto& step : steps) {
        if (step.before)
            step.before();
        QStringList arguments;
        for (const char* argument : step.arguments)
            arguments.append(QString::fromUtf8(argument));
        const Answer answer = run(arguments);
        EXPECT_EQ(answer.status, step.status) << step.label << ": " << answer.err.toStdString();
        EXPECT_TRUE(answer.out.contains(QString::fromUtf8(step.inOut))) << step.label << ": " << answer.out.toStdString();
        EXPECT_TRUE(answer.err.contains(QString::fromUtf8(step.inErr))) << step.label << ": " << answer.err.toStdString();
        // A failing step prints nothing on standard output and exactly one line on standard error.
        if (step.status != 0) {
            EXPECT_TRUE(answer.out.isEmpty()) << step.label;
            EXPECT_EQ(answer.err.count(u'\n'), 1) << step.label << ": one line";
        }
    }
    // The last successful removal left the list empty, and the failed steps after it changed
    // nothing.
    EXPECT_TRUE(stored().applications.isEmpty());
}

// Adding keeps the sites already stored and records the translated name, the program's canonical
// path as found through the Exec line, and the manual clock's time as createdAt.
TEST_F(AppsCommandTest, KeepsWhatElseTheFileHoldsAndWhatIsStoredForMatching)
{
    BlockConfigurationSnapshot before = stored();
    before.sites = {BlockedSite{QUuid::createUuid(), QStringLiteral("video.test"), true, kStart}};
    store(before);

    ASSERT_EQ(run({QStringLiteral("add"), QStringLiteral("org.example.Game.desktop")}).status, 0);
    const BlockConfigurationSnapshot after = stored();
    EXPECT_EQ(after.sites, before.sites);
    ASSERT_EQ(after.applications.size(), 1);
    const BlockedApplication& game = after.applications.first();
    EXPECT_EQ(game.name, QStringLiteral("游戏"));
    // canonicalFilePath resolves symbolic links in the temporary folder's path, so the comparison
    // holds even where that path runs through a link.
    EXPECT_EQ(game.executables, QStringList{QFileInfo(program("game")).canonicalFilePath()});
    EXPECT_EQ(game.createdAt, kStart);
}

// An invalid JSON file makes both add and remove fail with status 1 and a message containing
// unreadable, and the file keeps its exact bytes.
TEST_F(AppsCommandTest, NeverReplacesAnUnreadableConfiguration)
{
    QDir().mkpath(QFileInfo(configurationFile()).absolutePath());
    QFile file(configurationFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();

    for (const char* action : {"add", "remove"}) {
        const Answer answer = run({QString::fromLatin1(action), QStringLiteral("org.example.Game.desktop")});
        EXPECT_EQ(answer.status, 1) << action;
        EXPECT_TRUE(answer.err.contains(QStringLiteral("unreadable"))) << answer.err.toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
}

} // namespace
