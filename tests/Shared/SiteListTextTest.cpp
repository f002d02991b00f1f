/*
 * Tests SiteListText, which parses a site list's bytes into normalized domains, refusals and a
 * repeat count and formats blocked sites back into text, and SiteListEdit, whose adding and
 * removing calls return edits that are then applied to a BlockConfigurationSnapshot. Each parse
 * row is a single line, so any refusal it gets must carry line number 1. The exported text is
 * parsed again to check that the two directions agree. Edits report through their return value
 * whether they changed the snapshot.
 */
#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/SiteListEdit.h"
#include "Shared/SiteListText.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

TEST(SiteListTextTest, ReadsEveryKindOfLine)
{
    const struct
    {
        const char* name;
        QByteArray line;
        QStringList domains;
        const char* reason; // empty: nothing refused
    } cases[] = {
        {"bare domain", "example.com", {QStringLiteral("example.com")}, ""},
        {"www and case", "WWW.Example.COM", {QStringLiteral("example.com")}, ""},
        {"blanks around", "  \t news.example.org  ", {QStringLiteral("news.example.org")}, ""},
        {"https address", "https://user@video.example.net:8443/watch?v=1#t", {QStringLiteral("video.example.net")}, ""},
        {"http address", "http://example.org/", {QStringLiteral("example.org")}, ""},
        {"windows line end", "example.com\r", {QStringLiteral("example.com")}, ""},
        {"hosts 0.0.0.0", "0.0.0.0 ads.example.com", {QStringLiteral("ads.example.com")}, ""},
        {"hosts 127.0.0.1 with aliases", "127.0.0.1\tone.example two.example # blocked",
         {QStringLiteral("one.example"), QStringLiteral("two.example")}, ""},
        {"hosts ipv6", ":: tracker.example", {QStringLiteral("tracker.example")}, ""},
        {"hosts file's own entry", "127.0.0.1 localhost", {}, ""},
        {"comment", "# my list", {}, ""},
        {"comment after name", "example.com # work", {QStringLiteral("example.com")}, ""},
        {"blank", "   ", {}, ""},
        {"unicode name", "bücher.example", {QStringLiteral("xn--bcher-kva.example")}, ""},
        {"chinese name", "https://例子.测试/页面", {QStringLiteral("xn--fsqu00a.xn--0zwm56d")}, ""},
        {"two names", "a.example b.example", {}, "一行只能写一个网站"},
        {"address alone", "192.168.1.1", {}, "这是 IP 地址，不是网站"},
        {"junk", "!!!", {}, "不是有效的网站"},
        {"single label", "intranet", {}, "不是有效的网站"},
        {"local name", "localhost.localdomain", {}, "本机名称不能屏蔽"},
        {"binary", QByteArray("\xff\xfe\x00zz", 5), {}, "不是有效的网站"},
        {"very long line", QByteArray(SiteListText::kMaxLineLength + 1, 'a'), {}, "这一行太长"},
        {"long but valid label list", QByteArray(60, 'a') + ".example", {QString(60, u'a') + QStringLiteral(".example")}, ""},
    };
    for (const auto& row : cases) {
        const SiteListText::Parsed parsed = SiteListText::parse(row.line);
        EXPECT_EQ(parsed.domains, row.domains) << row.name;
        // An empty reason marks a row that must parse with no refusal; if one appears anyway, its
        // reason is printed to explain the failure.
        if (*row.reason == '\0') {
            EXPECT_TRUE(parsed.refusals.isEmpty()) << row.name << ": " << parsed.refusals.value(0).reason.toStdString();
        } else {
            ASSERT_EQ(parsed.refusals.size(), 1) << row.name;
            EXPECT_EQ(parsed.refusals.first().reason, QString::fromUtf8(row.reason)) << row.name;
            EXPECT_EQ(parsed.refusals.first().lineNumber, 1) << row.name;
            // A refused line's quoted text is capped, so even the over-long row reports at most 81
            // characters.
            EXPECT_LE(parsed.refusals.first().text.size(), 81) << row.name;
        }
    }
}

TEST(SiteListTextTest, NumbersLinesAndCountsRepeatsAndReadsItsOwnExport)
{
    const SiteListText::Parsed parsed =
        SiteListText::parse("# header\nexample.com\n\nwww.example.com\n???\n0.0.0.0 ads.example\n");
    EXPECT_EQ(parsed.domains, (QStringList{QStringLiteral("example.com"), QStringLiteral("ads.example")}));
    EXPECT_EQ(parsed.repeated, 1);
    ASSERT_EQ(parsed.refusals.size(), 1);
    EXPECT_EQ(parsed.refusals.first().lineNumber, 5);

    const QDateTime at(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());
    const QList<BlockedSite> sites{{QUuid::createUuid(), QStringLiteral("b.example"), true, at},
                                   {QUuid::createUuid(), QStringLiteral("xn--bcher-kva.example"), true, at}};
    // format begins its output with a comment line, and the Punycode name must come back unchanged
    // when the output is parsed.
    const QByteArray exported = SiteListText::format(sites);
    EXPECT_TRUE(exported.startsWith("# ")) << exported.toStdString();
    const SiteListText::Parsed back = SiteListText::parse(exported);
    EXPECT_EQ(back.domains, (QStringList{QStringLiteral("b.example"), QStringLiteral("xn--bcher-kva.example")}));
    EXPECT_TRUE(back.refusals.isEmpty());
}

TEST(SiteListTextTest, AddingIsOneEditThatSkipsListedSitesAndRemovingWaitsForTheLock)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());
    const Calendar utc(QTimeZone::utc());
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {{QUuid::createUuid(), QStringLiteral("a.example"), true, now}};

    // Adding only a name that is already listed changes nothing, so the edit returns false.
    EXPECT_FALSE(SiteListEdit::adding({QStringLiteral("a.example")}, true, now)(snapshot));
    // Duplicates within the request and against the list are both dropped, so exactly one new site
    // is appended at the end.
    ASSERT_TRUE(SiteListEdit::adding({QStringLiteral("b.example"), QStringLiteral("a.example"), QStringLiteral("b.example")},
                                     true, now)(snapshot));
    ASSERT_EQ(snapshot.sites.size(), 2);
    EXPECT_EQ(snapshot.sites.last().domain, QStringLiteral("b.example"));

    // With the lock ending 60 seconds after now, removing at now is refused and both sites stay;
    // at now plus 61 seconds the lock is over and the removal goes through.
    snapshot.activation.lockedUntil = now.addSecs(60);
    EXPECT_FALSE(SiteListEdit::removing({QStringLiteral("a.example")}, now, utc, now)(snapshot));
    EXPECT_EQ(snapshot.sites.size(), 2);
    EXPECT_TRUE(SiteListEdit::removing({QStringLiteral("a.example")}, now.addSecs(61), utc, now)(snapshot));
    EXPECT_EQ(snapshot.sites.size(), 1);
}

} // namespace
