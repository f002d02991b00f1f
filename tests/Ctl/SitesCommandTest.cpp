/*
 * Drives the sites and stats subcommands through an in-process CommandLine, against a
 * configuration file and an activity tally in a temporary folder, with a manual clock that starts
 * at kStart and a UTC calendar. Each test passes arguments to run, which returns the exit status
 * and both output streams. storedDomains then reads the saved configuration back, so every check
 * is made against the file and not against the command's output alone. edit loads, changes and
 * saves a snapshot between commands, which is how tests empty the list or add locks and schedules.
 * An import of "-" reads whatever m_standardInput holds at that moment.
 */
#include "ManualClock.h"
#include "Shared/ActivityTallyStore.h"
#include "Shared/ConfigurationStore.h"
#include "TarnwallCtl/CommandLine.h"
#include "TarnwallCtl/SitesCommand.h"
#include "TarnwallCtl/StatsCommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixed starting time of the manual clock. The stats test counts a site one day earlier, so
// 2026-03-01 and 2026-03-02 are both days in its output.
const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

// Converts UTF-8 C strings to a QStringList in the same order. An empty vector gives an empty
// list.
QStringList texts(const std::vector<const char*>& items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// "tarnwallctl sites" and "stats" over files of their own.
class SitesCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both commands get a calendar factory, not a calendar. Each call makes a UTC Calendar, so
        // day boundaries in these tests do not depend on the machine's time zone.
        const auto utc = [] { return Calendar(QTimeZone::utc()); };
        m_commandLine.add(std::make_unique<SitesCommand>(
            SitesCommand::Sources{configurationFile(), m_clock, utc, [this] { return m_standardInput; }}));
        m_commandLine.add(std::make_unique<StatsCommand>(StatsCommand::Sources{tallyFile(), m_clock, utc}));
    }

    QString configurationFile() const { return m_folder.filePath(QStringLiteral("config/configuration.json")); }
    QString tallyFile() const { return m_folder.filePath(QStringLiteral("state/activity-tally.json")); }

    // Loads the configuration fresh and returns its domains in stored order. If loading fails, it
    // records a non-fatal failure and returns an empty list, so the caller's comparison fails as
    // well, without dereferencing an empty Result.
    QStringList storedDomains() const
    {
        const Result<BlockConfigurationSnapshot> loaded = ConfigurationStore(configurationFile()).loadSnapshot();
        EXPECT_TRUE(loaded) << loaded.error().toStdString();
        QStringList domains;
        for (const BlockedSite& site : loaded ? loaded->sites : QList<BlockedSite>())
            domains.append(site.domain);
        return domains;
    }

    // ASSERT_TRUE in a void helper returns only from this helper. A failed load or save marks the
    // test failed, but the calling test goes on running.
    void edit(const std::function<void(BlockConfigurationSnapshot&)>& change) const
    {
        ConfigurationStore store(configurationFile());
        Result<BlockConfigurationSnapshot> loaded = store.loadSnapshot();
        ASSERT_TRUE(loaded);
        change(loaded.value());
        ASSERT_TRUE(store.saveSnapshot(loaded.value()));
    }

    struct Answer
    {
        int status;
        QString out;
        QString err;
    };

    // Both streams are flushed before the strings are copied into the Answer, so buffered text is
    // not lost from out or err.
    Answer run(const QStringList& arguments)
    {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const int status = m_commandLine.run(arguments, outStream, errStream);
        outStream.flush();
        errStream.flush();
        return {status, out, err};
    }

    // Shared with both commands, so advancing it moves the "now" that each of them sees.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(kStart);
    QByteArray m_standardInput;
    QTemporaryDir m_folder;

private:
    CommandLine m_commandLine;
};

TEST_F(SitesCommandTest, EditsTheListWithTheWindowsRules)
{
    // Start from an empty list rather than the sample.
    edit([](BlockConfigurationSnapshot& snapshot) { snapshot.sites.clear(); });
    // With the clock at 09:00 UTC this locks until 10:00. The next step shows that adding still
    // succeeds during the lock, and the step after shows that removing exits 1.
    const auto lockForAnHour = [this] {
        edit([this](BlockConfigurationSnapshot& snapshot) {
            snapshot.activation.isEnabled = true;
            snapshot.activation.lockedUntil = m_clock->now().addSecs(3600);
        });
    };
    const auto scheduleAllDay = [this] {
        // Moving 3601 s takes the clock to 10:00:01, one second past lockedUntil. The removal
        // refused in this step is therefore refused by the all-day window (minutes 0 to 1440 on
        // every weekday), not by the lock.
        m_clock->advanceSeconds(3601);
        edit([](BlockConfigurationSnapshot& snapshot) {
            snapshot.schedules = {ScheduleWindow{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("工作"), 0,
                                                 1440, WeekdaySet::all(), true}};
        });
    };
    const auto endSchedule = [this] {
        // With the window gone and the lock already over, the next two removals are judged only
        // against the list itself.
        edit([](BlockConfigurationSnapshot& snapshot) { snapshot.schedules.clear(); });
    };
    const struct
    {
        const char* label;
        std::vector<const char*> arguments;
        std::function<void()> before;
        int status;
        // inOut and inErr are substrings. An empty one always matches, because QString::contains
        // of an empty string is true.
        const char* inOut;
        const char* inErr;
        std::vector<const char*> stored;
    } steps[] = {
        {"add names and an address", {"sites", "add", "News.example", "https://www.video.example/x", "!!"}, nullptr, 0,
         "添加 2 个，已存在 0 个，拒绝 1 个", "!!: 不是有效的网站", {"news.example", "video.example"}},
        {"the list", {"sites"}, nullptr, 0, "news.example\nvideo.example\n", "", {"news.example", "video.example"}},
        {"adding during a lock", {"sites", "add", "chat.example", "news.example"}, lockForAnHour, 0,
         "添加 1 个，已存在 1 个，拒绝 0 个", "", {"news.example", "video.example", "chat.example"}},
        {"removing during a lock", {"sites", "remove", "news.example"}, nullptr, 1, "", "锁定中不能减少屏蔽网站",
         {"news.example", "video.example", "chat.example"}},
        {"removing in a schedule window", {"sites", "remove", "news.example"}, scheduleAllDay, 1, "",
         "锁定中不能减少屏蔽网站", {"news.example", "video.example", "chat.example"}},
        {"removing what is not there", {"sites", "remove", "other.example"}, endSchedule, 1, "", "not blocked",
         {"news.example", "video.example", "chat.example"}},
        {"removing when free", {"sites", "remove", "www.news.example", "chat.example"}, nullptr, 0, "已删除 2 个网站", "",
         {"video.example"}},
        {"no action", {"sites", "frobnicate"}, nullptr, 2, "", "expected", {"video.example"}},
    };
    // A step's before hook runs before its command, so the state it sets up is in place when the
    // command runs.
    for (const auto& step : steps) {
        if (step.before)
            step.before();
        const Answer answer = run(texts(step.arguments));
        EXPECT_EQ(answer.status, step.status) << step.label << ": " << answer.err.toStdString();
        EXPECT_TRUE(answer.out.contains(QString::fromUtf8(step.inOut))) << step.label << ": " << answer.out.toStdString();
        EXPECT_TRUE(answer.err.contains(QString::fromUtf8(step.inErr))) << step.label << ": " << answer.err.toStdString();
        EXPECT_EQ(storedDomains(), texts(step.stored)) << step.label;
    }
}

// Expected counts for the hosts file: ads.example, tracker.example and news.example are added (3).
// "not a site" is rejected (1). The comment line and the localhost line count in none of the three
// figures.
TEST_F(SitesCommandTest, ImportsFilesAndStandardInputAndExportsWhatReadsBack)
{
    edit([](BlockConfigurationSnapshot& snapshot) { snapshot.sites.clear(); });
    const QString list = m_folder.filePath(QStringLiteral("hosts"));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# blocklist\n127.0.0.1 localhost\n0.0.0.0 ads.example tracker.example\nnews.example\nnot a site\n");
    file.close();

    Answer answer = run({QStringLiteral("sites"), QStringLiteral("import"), list});
    EXPECT_EQ(answer.status, 0) << answer.err.toStdString();
    EXPECT_TRUE(answer.out.contains(QStringLiteral("添加 3 个，已存在 0 个，拒绝 1 个"))) << answer.out.toStdString();
    EXPECT_TRUE(answer.err.contains(QStringLiteral("line 5: not a site (一行只能写一个网站)"))) << answer.err.toStdString();

    m_standardInput = "news.example\nhttps://chat.example/\n";
    answer = run({QStringLiteral("sites"), QStringLiteral("import"), QStringLiteral("-")});
    // news.example was already stored by the file import, so only chat.example is new.
    EXPECT_TRUE(answer.out.contains(QStringLiteral("添加 1 个，已存在 1 个"))) << answer.out.toStdString();

    answer = run({QStringLiteral("sites"), QStringLiteral("export")});
    // The export is read back through "import -" after the list is cleared. Getting all four
    // domains back in order shows that the export's '#' header and its lines are valid input to
    // import.
    EXPECT_TRUE(answer.out.startsWith(u'#'));
    edit([](BlockConfigurationSnapshot& snapshot) { snapshot.sites.clear(); });
    m_standardInput = answer.out.toUtf8();
    run({QStringLiteral("sites"), QStringLiteral("import"), QStringLiteral("-")});
    EXPECT_EQ(storedDomains(), (QStringList{QStringLiteral("ads.example"), QStringLiteral("tracker.example"),
                                            QStringLiteral("news.example"), QStringLiteral("chat.example")}));

    // A missing file exits with status 1 rather than the usage status 2.
    answer = run({QStringLiteral("sites"), QStringLiteral("import"), m_folder.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(answer.status, 1);
}

TEST_F(SitesCommandTest, NeverReplacesAnUnreadableConfiguration)
{
    // The temporary folder starts empty, so the config folder is created before the broken file is
    // written.
    QDir().mkpath(QFileInfo(configurationFile()).absolutePath());
    QFile file(configurationFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    // Listing, adding and removing each exit 1 with "unreadable". The file is read again after
    // each run to show its bytes are unchanged.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("sites")}, QStringList{QStringLiteral("sites"), QStringLiteral("add"), QStringLiteral("a.example")},
          QStringList{QStringLiteral("sites"), QStringLiteral("remove"), QStringLiteral("a.example")}}) {
        const Answer answer = run(arguments);
        EXPECT_EQ(answer.status, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(answer.err.contains(QStringLiteral("unreadable"))) << answer.err.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
        file.close();
    }
}

TEST_F(SitesCommandTest, StatsPrintsTheDaysAndTheWeeksTop)
{
    // With no tally file yet, stats still exits 0 and prints the empty message.
    Answer answer = run({QStringLiteral("stats")});
    EXPECT_EQ(answer.status, 0) << answer.err.toStdString();
    EXPECT_TRUE(answer.out.contains(QStringLiteral("还没有拦截记录")));

    ActivityTallyStore tally(tallyFile(), [] { return Calendar(QTimeZone::utc()); });
    // Three site counts on 2026-03-01 09:00 and one application count on the clock's day,
    // 2026-03-02.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tally.countSite(QStringLiteral("news.example"), kStart.addDays(-1)));
    ASSERT_TRUE(tally.countApplication(QStringLiteral("游戏"), kStart));
    answer = run({QStringLiteral("stats"), QStringLiteral("--days"), QStringLiteral("3")});
    EXPECT_EQ(answer.status, 0) << answer.err.toStdString();
    // --days 3 ends on the clock's day. 2026 is not a leap year, so the days are 02-28, 03-01 and
    // 03-02. Each row holds the date, the site count and the application count.
    EXPECT_TRUE(answer.out.contains(QStringLiteral("2026-02-28\t0\t0\n2026-03-01\t3\t0\n2026-03-02\t0\t1\n")))
        << answer.out.toStdString();
    // The week's top list is ordered by count: 3 for news.example comes before 1 for the
    // application.
    EXPECT_TRUE(answer.out.contains(QStringLiteral("3\t网站\tnews.example\n1\t应用\t游戏\n"))) << answer.out.toStdString();

    // Zero days is a usage error, status 2.
    EXPECT_EQ(run({QStringLiteral("stats"), QStringLiteral("--days"), QStringLiteral("0")}).status, 2);
}

} // namespace
