/*
 * Tests ConfigurationCodec, which encodes a BlockConfigurationSnapshot of sites, applications,
 * presets, schedules and activation state to versioned JSON and decodes it back. fullSnapshot sets
 * every field kind at least once, and the tests check the round trip, the exact key layout
 * written, what the reader tolerates, and that each kind of bad value fails with an error naming
 * its JSON path. A small recursive editor rewrites one value of a valid document at a time to
 * provoke each error.
 */
#include "Shared/ConfigurationCodec.h"
#include "TestInstants.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

BlockConfigurationSnapshot fullSnapshot()
{
    BlockConfigurationSnapshot snapshot;
    // A fixed id lets the shape test compare the encoded text exactly, and lets the preset refer
    // back to this site.
    const QUuid siteID = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    snapshot.sites = {
        {siteID, QStringLiteral("example.com"), true, utc("2026-03-01T08:30:00.123Z")},
        {QUuid::createUuid(), QStringLiteral("新闻.example"), false, utc("2026-03-02T00:00:00Z")}};
    // The first application lists programs and scripts with an empty Flatpak id, and the second
    // only a Flatpak id, so both encodings of an application are covered.
    snapshot.applications = {
        {QUuid::createUuid(), QStringLiteral("org.example.Game.desktop"), QStringLiteral("游戏"),
         {QStringLiteral("/opt/game/game-bin")}, {QStringLiteral("/usr/bin/game")}, QString(),
         utc("2026-03-01T08:31:00Z")},
        {QUuid::createUuid(), QStringLiteral("com.example.Chat.desktop"), QStringLiteral("Chat"), {}, {},
         QStringLiteral("com.example.Chat"), utc("2026-03-01T08:32:00Z")}};
    snapshot.presets = {
        {QUuid::createUuid(), QStringLiteral("计划锁定"), QStringLiteral("#5AA8AB"), {siteID}}};
    // Read as minutes of the day, 1320 and 420 are 22:00 and 07:00, so this schedule crosses
    // midnight. The weekdays are given out of week order on purpose.
    snapshot.schedules = {{QUuid::createUuid(), snapshot.presets[0].id, QStringLiteral("每日锁定"), 1320, 420,
                           WeekdaySet{Weekday::Monday, Weekday::Sunday}, false}};
    snapshot.activation.isEnabled = true;
    // The half-second here and the .123 above check that milliseconds survive encoding. The pause
    // is left unset.
    snapshot.activation.lockedUntil = utc("2026-03-03T10:00:00.500Z");
    snapshot.activation.updatedAt = utc("2026-03-01T09:00:00Z");
    return snapshot;
}

TEST(ConfigurationCodecTest, RoundTripsEveryField)
{
    const BlockConfigurationSnapshot snapshot = fullSnapshot();
    const Result<BlockConfigurationSnapshot> decoded =
        ConfigurationCodec::decode(ConfigurationCodec::encode(snapshot));
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    EXPECT_EQ(decoded.value(), snapshot);
}

TEST(ConfigurationCodecTest, WritesTheDocumentedShape)
{
    // Checks the written JSON directly, since a round trip alone would not catch keys renamed on
    // both sides.
    const QJsonObject root = QJsonDocument::fromJson(ConfigurationCodec::encode(fullSnapshot())).object();
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject site = root.value(QStringLiteral("sites")).toArray().at(0).toObject();
    // Ids are written lowercase, without braces.
    EXPECT_EQ(site.value(QStringLiteral("id")).toString(),
              QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_EQ(site.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2026-03-01T08:30:00.123Z"));
    const QJsonObject schedule = root.value(QStringLiteral("schedules")).toArray().at(0).toObject();
    EXPECT_EQ(schedule.value(QStringLiteral("weekdays")).toArray(),
              (QJsonArray{QStringLiteral("monday"), QStringLiteral("sunday")}));
    const QJsonArray applications = root.value(QStringLiteral("applications")).toArray();
    // An empty Flatpak id is left out entirely, not written as an empty string.
    EXPECT_FALSE(applications.at(0).toObject().contains(QStringLiteral("flatpakID")));
    EXPECT_EQ(applications.at(1).toObject().value(QStringLiteral("flatpakID")).toString(),
              QStringLiteral("com.example.Chat"));
    const QJsonObject activation = root.value(QStringLiteral("activation")).toObject();
    // An unset optional instant is written as an explicit null, not left out.
    EXPECT_TRUE(activation.value(QStringLiteral("pausedUntil")).isNull());
    EXPECT_EQ(activation.value(QStringLiteral("lockedUntil")).toString(),
              QStringLiteral("2026-03-03T10:00:00.500Z"));
}

TEST(ConfigurationCodecTest, ReadsLenientlyWhereThatIsSafe)
{
    // Unknown keys are ignored, instants may lack milliseconds, absent optionals are absent.
    const QByteArray text = R"({"version":1,"futureKey":{"x":1},
        "sites":[{"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","domain":"a.com","includesSubdomains":false,
                  "createdAt":"2026-03-01T08:30:00Z","note":"kept by a newer build"}],
        "presets":[],"schedules":[],
        "activation":{"isEnabled":false,"updatedAt":"2026-03-01T09:30:00+01:00","pausedUntil":null}})";
    const auto decoded = ConfigurationCodec::decode(text);
    ASSERT_TRUE(decoded) << decoded.error().toStdString();
    // Uppercase ids, unknown keys and instants without milliseconds are all accepted.
    EXPECT_EQ(decoded->sites.at(0).createdAt, utc("2026-03-01T08:30:00Z"));
    // An offset is converted, so 09:30 at +01:00 becomes 08:30 UTC.
    EXPECT_EQ(decoded->activation.updatedAt, utc("2026-03-01T08:30:00Z"));
    EXPECT_FALSE(decoded->activation.pausedUntil);
    // A missing applications list reads as empty, while the NamesWhatIsWrong table shows that a
    // missing activation is an error.
    EXPECT_TRUE(decoded->applications.isEmpty());
}

TEST(ConfigurationCodecTest, NamesWhatIsWrong)
{
    const QByteArray valid = ConfigurationCodec::encode(fullSnapshot());
    const struct
    {
        const char* path; // JSON pointer-ish edit: key path and replacement
        QJsonValue value;
        const char* expectedInError;
    } edits[] = {
        {"version", QJsonValue(2), "newer"},
        {"version", QJsonValue(QStringLiteral("1")), "\"version\""},
        {"sites", QJsonValue(QStringLiteral("none")), "\"sites\": expected a list"},
        {"sites/0/id", QJsonValue(QStringLiteral("not-a-uuid")), "\"sites[0].id\""},
        {"sites/0/createdAt", QJsonValue(QStringLiteral("2026-03-01 08:30")), "\"sites[0].createdAt\""},
        {"sites/0/createdAt", QJsonValue(QStringLiteral("2026-03-01T08:30:00")), "\"sites[0].createdAt\""},
        {"sites/1/includesSubdomains", QJsonValue(1), "\"sites[1].includesSubdomains\""},
        {"presets/0/siteIDs", QJsonValue(QJsonArray{7}), "\"presets[0].siteIDs[0]\""},
        {"applications", QJsonValue(7), "\"applications\": expected a list"},
        {"applications/0/desktopFileID", QJsonValue(QJsonValue::Undefined),
         "\"applications[0].desktopFileID\": missing"},
        {"applications/0/executables", QJsonValue(QJsonArray{7}), "\"applications[0].executables[0]\""},
        {"applications/1/flatpakID", QJsonValue(false), "\"applications[1].flatpakID\""},
        {"schedules/0/startMinuteOfDay", QJsonValue(1440), "\"schedules[0].startMinuteOfDay\""},
        {"schedules/0/endMinuteOfDay", QJsonValue(12.5), "\"schedules[0].endMinuteOfDay\""},
        {"schedules/0/weekdays", QJsonValue(QJsonArray{QStringLiteral("Monday")}),
         "\"schedules[0].weekdays[0]\""},
        {"activation", QJsonValue(QJsonValue::Undefined), "\"activation\": missing"},
        {"activation/isEnabled", QJsonValue(QJsonValue::Undefined), "\"activation.isEnabled\": missing"},
        {"activation/lockedUntil", QJsonValue(false), "\"activation.lockedUntil\""},
    };
    for (const auto& edit : edits) {
        // Each edit starts from a fresh copy of the valid document, so edits never pile up.
        QJsonObject root = QJsonDocument::fromJson(valid).object();
        const QStringList path = QString::fromLatin1(edit.path).split(u'/');
        // Rebuild the nested value along the path with the edit applied (undefined removes).
        std::function<QJsonValue(QJsonValue, int)> apply = [&](QJsonValue node, int depth) -> QJsonValue {
            const QString& key = path.at(depth);
            const bool last = depth == path.size() - 1;
            if (node.isArray()) {
                QJsonArray array = node.toArray();
                const int index = key.toInt();
                array[index] = last ? edit.value : apply(array.at(index), depth + 1);
                return array;
            }
            QJsonObject object = node.toObject();
            if (last && edit.value.isUndefined())
                object.remove(key);
            else
                object[key] = last ? edit.value : apply(object.value(key), depth + 1);
            return object;
        };
        root = apply(root, 0).toObject();
        // The edit has to produce valid JSON that fails as a configuration, so each error comes
        // from the field checks and not from the parser.
        const auto decoded = ConfigurationCodec::decode(QJsonDocument(root).toJson());
        ASSERT_FALSE(decoded) << edit.path;
        // The fragments show the path notation used in errors: dots between keys and brackets for
        // indexes. They also show the rules the reader enforces: an instant without an offset is
        // refused, a minute of 1440 or a fractional minute is refused, weekday names are lowercase
        // only, and the version must be a number.
        EXPECT_TRUE(decoded.error().contains(QString::fromUtf8(edit.expectedInError)))
            << edit.path << ": " << decoded.error().toStdString();
    }
}

TEST(ConfigurationCodecTest, RejectsTextThatIsNotAConfiguration)
{
    // Empty text, cut-off JSON, a list, null, an object with only a version, and bytes that are
    // not JSON text must all fail with some message.
    const char* texts[] = {"", "{", "[]", "null", "{\"version\":1}", "\xff\xfe"};
    for (const char* text : texts) {
        const auto decoded = ConfigurationCodec::decode(QByteArray(text));
        ASSERT_FALSE(decoded) << text;
        EXPECT_FALSE(decoded.error().isEmpty());
    }
}

} // namespace
