/*
 * Checks the per-day tally of blocks: ActivityTallyStore counts sites and applications by local
 * calendar day into a JSON file, ActivityTallyCodec reads and writes that file, and
 * ActivityOverview summarises a tally for display. The store takes a factory that returns a
 * Calendar, which lets each test pin the time zone. The fixture's stored() reloads the file
 * through a fresh store, so every check sees what reached disk. An ActivityLogStore pointed at the
 * same folder feeds the tally as a side effect of logging.
 */
#include "Shared/ActivityLogStore.h"
#include "Shared/ActivityOverview.h"
#include "Shared/ActivityTallyCodec.h"
#include "Shared/ActivityTallyStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns an ISO 8601 text into a UTC QDateTime for the instants in the tables.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

class ActivityTallyTest : public ::testing::Test
{
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("activity-tally.json")); }
    // Reads the file through a new store every time. A failed load is reported as a test failure,
    // and an empty tally is returned so that the caller can go on.
    ActivityTally stored() const
    {
        const Result<ActivityTally> loaded = ActivityTallyStore(path()).load();
        EXPECT_TRUE(loaded) << loaded.error().toStdString();
        return loaded ? loaded.value() : ActivityTally{};
    }

    QTemporaryDir m_folder;
};

TEST_F(ActivityTallyTest, CountsOnTheLocalDayAcrossDaylightSavingChanges)
{
    // Berlin: summer time starts 2024-03-31 02:00 (+1 → +2) and ends 2024-10-27 03:00 (+2 → +1).
    ActivityTallyStore store(path(), [] { return Calendar(QTimeZone("Europe/Berlin")); });
    const struct
    {
        const char* instant;
        QDate day;
    } cases[] = {
        {"2024-03-30T22:59:59Z", QDate(2024, 3, 30)}, // 23:59:59 +01
        {"2024-03-30T23:00:00Z", QDate(2024, 3, 31)}, // midnight +01
        {"2024-03-31T01:30:00Z", QDate(2024, 3, 31)}, // 03:30 +02, just after the change
        {"2024-03-31T21:59:59Z", QDate(2024, 3, 31)}, // 23:59:59 +02: that day had 23 hours
        {"2024-03-31T22:00:00Z", QDate(2024, 4, 1)},
        {"2024-10-26T21:59:59Z", QDate(2024, 10, 26)}, // 23:59:59 +02
        {"2024-10-26T22:00:00Z", QDate(2024, 10, 27)},
        {"2024-10-27T00:30:00Z", QDate(2024, 10, 27)}, // 02:30 +02, first pass
        {"2024-10-27T01:30:00Z", QDate(2024, 10, 27)}, // 02:30 +01, second pass
        {"2024-10-27T22:59:59Z", QDate(2024, 10, 27)}, // 23:59:59 +01: that day had 25 hours
        {"2024-10-27T23:00:00Z", QDate(2024, 10, 28)},
    };
    // The expected count for each local day is built from the table itself, so a row filed under
    // the wrong day shows up both as a size mismatch and as a wrong per-day count.
    QMap<QDate, qint64> expected;
    for (const auto& row : cases) {
        ASSERT_TRUE(store.countSite(QStringLiteral("example.com"), utc(row.instant))) << row.instant;
        ++expected[row.day];
    }
    const ActivityTally tally = stored();
    ASSERT_EQ(tally.days.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(tally.days.value(it.key()).sites.value(QStringLiteral("example.com")), it.value())
            << it.key().toString(Qt::ISODate).toStdString();
}

TEST_F(ActivityTallyTest, KeepsAYearOfDays)
{
    // UTC keeps the day arithmetic plain: each addDays step is exactly one calendar day.
    ActivityTallyStore store(path(), [] { return Calendar(QTimeZone::utc()); });
    const QDateTime first = utc("2024-01-10T12:00:00Z");
    ASSERT_TRUE(store.countSite(QStringLiteral("a.example"), first));
    ASSERT_TRUE(store.countApplication(QStringLiteral("Game"), first.addDays(200)));
    // The 366th day still keeps the first ...
    ASSERT_TRUE(store.countSite(QStringLiteral("a.example"), first.addDays(ActivityTallyStore::kKeptDays - 1)));
    EXPECT_TRUE(stored().days.contains(first.date()));
    EXPECT_EQ(stored().days.size(), 3);
    // ... the 367th drops it, and nothing else.
    ASSERT_TRUE(store.countSite(QStringLiteral("a.example"), first.addDays(ActivityTallyStore::kKeptDays)));
    const ActivityTally tally = stored();
    EXPECT_FALSE(tally.days.contains(first.date()));
    EXPECT_EQ(tally.days.size(), 3);
    // The dropped day takes only its own counts with it, and the application count from day 200
    // survives.
    EXPECT_EQ(tally.days.value(first.addDays(200).date()).applications.value(QStringLiteral("Game")), 1);
}

TEST_F(ActivityTallyTest, AnUnreadableFileIsKeptAsideNeverReplacedAndTheCountsWait)
{
    const QByteArray garbage("{\"version\": 1, \"days\": [{\"date\": \"yesterday\"}]}");
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    ActivityTallyStore store(path(), [] { return Calendar(QTimeZone::utc()); });
    // The file exists but cannot be decoded, so counting fails and names the bad field instead of
    // overwriting the user's data.
    const Result<void> counted = store.countSite(QStringLiteral("example.com"), utc("2024-05-01T10:00:00Z"));
    ASSERT_FALSE(counted);
    EXPECT_TRUE(counted.error().contains(QStringLiteral("days[0].date"))) << counted.error().toStdString();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The original bytes must be untouched, and a single corrupt-named copy sits beside them.
    EXPECT_EQ(file.readAll(), garbage);
    EXPECT_EQ(QDir(m_folder.path()).entryList({QStringLiteral("activity-tally.json.corrupt-*")}).size(), 1);
    // The refused count is held in memory and stays pending, not lost.
    EXPECT_EQ(store.pendingCount(), 1);

    // Once the user moved it away, the waiting count and the new one are written together.
    ASSERT_TRUE(QFile::remove(path()));
    // With the damaged file gone, this count writes a new file holding the waiting count plus this
    // one, which gives 2 for that day.
    ASSERT_TRUE(store.countSite(QStringLiteral("example.com"), utc("2024-05-01T11:00:00Z")));
    EXPECT_EQ(stored().days.value(QDate(2024, 5, 1)).sites.value(QStringLiteral("example.com")), 2);
    EXPECT_EQ(store.pendingCount(), 0);
}

TEST_F(ActivityTallyTest, DecoderRefusesWhatItCannotTrust)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* error; // empty: decodes
    } cases[] = {
        {"empty list", R"({"version":1,"days":[]})", ""},
        {"a day", R"({"version":1,"days":[{"date":"2024-05-01","sites":{"a.com":3},"applications":{"游戏":1}}]})", ""},
        {"not JSON", "{", "not valid JSON"},
        {"newer version", R"({"version":2,"days":[]})", "newer"},
        {"bad date", R"({"version":1,"days":[{"date":"2024-13-01"}]})", "days[0].date"},
        {"short date", R"({"version":1,"days":[{"date":"2024-5-1"}]})", "days[0].date"},
        {"twice", R"({"version":1,"days":[{"date":"2024-05-01"},{"date":"2024-05-01"}]})", "twice"},
        {"zero", R"({"version":1,"days":[{"date":"2024-05-01","sites":{"a.com":0}}]})", "whole number"},
        {"fraction", R"({"version":1,"days":[{"date":"2024-05-01","sites":{"a.com":1.5}}]})", "whole number"},
        {"text count", R"({"version":1,"days":[{"date":"2024-05-01","sites":{"a.com":"3"}}]})", "whole number"},
        {"huge", R"({"version":1,"days":[{"date":"2024-05-01","sites":{"a.com":1e300}}]})", "whole number"},
        {"empty name", R"({"version":1,"days":[{"date":"2024-05-01","applications":{"":1}}]})", "empty"},
        {"sites not object", R"({"version":1,"days":[{"date":"2024-05-01","sites":[]}]})", "sites"},
    };
    // Rows with an expected error must fail with that fragment in the message. The rest must
    // decode, and must decode to the same value again after encoding.
    for (const auto& row : cases) {
        const Result<ActivityTally> decoded = ActivityTallyCodec::decode(QByteArray(row.text));
        if (*row.error == '\0') {
            ASSERT_TRUE(decoded) << row.name << ": " << decoded.error().toStdString();
            EXPECT_EQ(ActivityTallyCodec::decode(ActivityTallyCodec::encode(decoded.value())).value(), decoded.value())
                << row.name;
        } else {
            ASSERT_FALSE(decoded) << row.name;
            EXPECT_TRUE(decoded.error().contains(QLatin1String(row.error))) << row.name << ": " << decoded.error().toStdString();
        }
    }
}

TEST_F(ActivityTallyTest, TheActivityLogCountsEachPageAndEachClosingOnce)
{
    // The log is built with a file in the fixture folder, and the tally it feeds is read from
    // path() in that same folder.
    ActivityLogStore log(200, m_folder.filePath(QStringLiteral("activity-log.json")));
    const QDateTime at = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(log.record(QStringLiteral("www.news.example"), QStringLiteral("news.example"), std::nullopt, at).result());
    ASSERT_TRUE(log.record(QStringLiteral("m.news.example"), QStringLiteral("news.example"), std::nullopt, at).result());
    const ClosedApplication closed{QStringLiteral("org.example.Game.desktop"), 4242};
    ASSERT_TRUE(log.recordApplicationClosing(QStringLiteral("Game"), closed, at).result());
    // The other program saw the same closing: logged and counted once.
    ASSERT_TRUE(log.recordApplicationClosing(QStringLiteral("Game"), closed, at.addSecs(1)).result());

    const ActivityTally tally = stored();
    const DayTally day = tally.days.value(Calendar::current().toLocal(at).date());
    // Pages are counted under their matched domain, so two hostnames of news.example give one key
    // with count 2.
    EXPECT_EQ(day.sites, (QMap<QString, qint64>{{QStringLiteral("news.example"), 2}}));
    // The repeated closing one second later is deduplicated by the log, so the application is
    // counted once under its display name.
    EXPECT_EQ(day.applications, (QMap<QString, qint64>{{QStringLiteral("Game"), 1}}));
}

TEST_F(ActivityTallyTest, OverviewFillsEmptyDaysAndRanksTheWeek)
{
    ActivityTally tally;
    const QDate today(2024, 5, 10);
    tally.days[today].sites = {{QStringLiteral("b.example"), 3}, {QStringLiteral("a.example"), 3}};
    tally.days[today.addDays(-6)].applications = {{QStringLiteral("Game"), 5}};
    tally.days[today.addDays(-7)].sites = {{QStringLiteral("old.example"), 100}}; // before the week
    tally.days[today.addDays(1)].sites = {{QStringLiteral("future.example"), 100}};

    // Asks for 30 days ending today. The last argument is passed through without being checked
    // here.
    const ActivityOverview overview = ActivityOverview::of(tally, today, 30, 10);
    ASSERT_EQ(overview.days.size(), 30);
    // The window runs from today minus 29 to today, empty days included, so the first entry is 29
    // days back.
    EXPECT_EQ(overview.days.first().date, today.addDays(-29));
    EXPECT_EQ(overview.days.last().sites, 6);
    // Index 22 is today minus 7, which is still inside the 30 days even though it lies before the
    // week.
    EXPECT_EQ(overview.days.at(29 - 7).sites, 100);
    // The total is 3 + 3 today, 5 application closings six days back and 100 seven days back, so
    // 111. The day after today falls outside the window and is left out.
    EXPECT_EQ(overview.total(), 111);
    // The week covers today and the six days before it, so old.example is left out. Entries are
    // ranked by count, highest first, with equal counts ordered by name, and the middle field
    // marks an application.
    EXPECT_EQ(overview.topThisWeek,
              (QList<ActivityOverview::Top>{{QStringLiteral("Game"), true, 5},
                                            {QStringLiteral("a.example"), false, 3},
                                            {QStringLiteral("b.example"), false, 3}}));
}

} // namespace
