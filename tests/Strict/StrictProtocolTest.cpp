/*
 * Tests the strict-mode wire protocol and its line splitter. Requests are encoded and decoded back
 * to check they survive unchanged. A list of malformed lines must each be refused with one shared
 * error prefix, and a hold with one site too many must be refused. StrictLineDecoder must give
 * back whole lines however the bytes are chunked, and must fail once an unterminated line grows
 * past its limit.
 */
#include "Shared/Strict/StrictLineDecoder.h"
#include "Shared/Strict/StrictProtocol.h"
#include "TestInstants.h"

#include <gtest/gtest.h>

namespace {
using Request = StrictProtocol::Request;

// Each request, including a default-constructed one, must encode to exactly one newline-terminated
// line that decodes back to an equal request. The newline is chopped first because decode takes a
// line without its terminator.
TEST(StrictProtocolTest, RequestsSurviveTheirOwnEncoding)
{
    Request hold;
    hold.type = Request::Type::Hold;
    hold.key = QStringLiteral("schedule:6f0d8f7e-2a4b-4c1e-9a57-1b2f0c9d3e01");
    // The two sites differ in the boolean field, so both of its values are carried through the
    // round trip.
    hold.sites = {BlockedSite{{}, QStringLiteral("a.example"), true, {}}, BlockedSite{{}, QStringLiteral("b.example"), false, {}}};
    // The .250 fraction checks that the end instant keeps its milliseconds through encoding.
    hold.end = utc("2026-03-02T10:00:00.250Z");
    hold.cancelDelaySeconds = 600;
    Request release;
    release.type = Request::Type::Release;
    release.key = QStringLiteral("lock");
    Request allow;
    allow.type = Request::Type::Allow;
    allow.uid = 1000;
    for (const Request& request : {hold, release, allow, Request{}}) {
        QByteArray line = StrictProtocol::encode(request);
        ASSERT_TRUE(line.endsWith('\n'));
        line.chop(1);
        const Result<Request> decoded = StrictProtocol::decode(line);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_EQ(decoded.value(), request);
    }
}

TEST(StrictProtocolTest, RefusesEveryMalformedRequest)
{
    // Each line breaks one rule: not a JSON object, truncated or with trailing text, a missing,
    // unknown or non-string type, or a uid on a non-allow message. Others have a missing, empty,
    // uppercase, path-like or numeric key, or a uid that is negative, fractional, a string or out
    // of range. The hold lines lack sites, carry an unparsable end or a 7201-second delay, or give
    // sites as a non-array, bare strings or incomplete objects. The last ones use uppercase, path
    // or quote-bearing domains, an extra field, a duplicated key or invalid UTF-8.
    const char* const lines[] = {
        "",
        "null",
        "[]",
        "\"status\"",
        "{",
        "{\"type\":\"status\"} trailing",
        "{}",
        "{\"type\":\"reboot\"}",
        "{\"type\":1}",
        "{\"type\":\"status\",\"uid\":0}",                      // the caller is never named in a message
        "{\"type\":\"release\"}",
        "{\"type\":\"release\",\"key\":\"\"}",
        "{\"type\":\"release\",\"key\":\"Lock\"}",
        "{\"type\":\"release\",\"key\":\"../lock\"}",
        "{\"type\":\"release\",\"key\":7}",
        "{\"type\":\"allow\",\"uid\":-1}",
        "{\"type\":\"allow\",\"uid\":1.5}",
        "{\"type\":\"allow\",\"uid\":\"1000\"}",
        "{\"type\":\"allow\",\"uid\":1e300}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"tomorrow\",\"cancelDelaySeconds\":0,\"sites\":[]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":7201,\"sites\":[]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,\"sites\":{}}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,\"sites\":[\"a.com\"]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,\"sites\":[{\"domain\":\"a.com\"}]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,"
        "\"sites\":[{\"domain\":\"A.com\",\"includesSubdomains\":true}]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,"
        "\"sites\":[{\"domain\":\"a.com/*\",\"includesSubdomains\":true}]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,"
        "\"sites\":[{\"domain\":\"a.com\\\",\\\"x\",\"includesSubdomains\":true}]}",
        "{\"type\":\"hold\",\"key\":\"lock\",\"end\":\"2026-03-02T10:00:00Z\",\"cancelDelaySeconds\":0,"
        "\"sites\":[{\"domain\":\"a.com\",\"includesSubdomains\":true,\"extra\":1}]}",
        "{\"type\":\"status\",\"type\":\"hold\"}",
        "{\"type\":\"st\xff\xfe\"}",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const Result<Request> decoded = StrictProtocol::decode(QByteArray(line));
        EXPECT_FALSE(decoded.ok());
        // Whatever rule failed, the error starts with the same fixed prefix.
        EXPECT_TRUE(decoded.error().startsWith(QStringLiteral("无效的消息")));
    }
}

TEST(StrictProtocolTest, TooManySitesAreRefused)
{
    Request hold;
    hold.type = Request::Type::Hold;
    hold.key = QStringLiteral("lock");
    hold.end = utc("2026-03-02T10:00:00Z");
    // The <= bound adds kMaximumSites + 1 sites, one over the limit. Encode still writes them, so
    // only decode is refusing.
    for (qsizetype i = 0; i <= StrictProtocol::kMaximumSites; ++i)
        hold.sites.append(BlockedSite{{}, QStringLiteral("s%1.test").arg(i), true, {}});
    // trimmed drops the newline that encode appends.
    EXPECT_FALSE(StrictProtocol::decode(StrictProtocol::encode(hold).trimmed()).ok());
}

TEST(StrictLineDecoderTest, SplitsLinesHoweverTheBytesArriveAndStopsAtTheLimit)
{
    StrictLineDecoder decoder;
    decoder.append("{\"type\":");
    // next returns ok with an empty optional while no newline has arrived yet.
    EXPECT_FALSE(decoder.next().value().has_value());
    // One append can finish a line and start another; the unfinished tail is kept for the
    // following call.
    decoder.append("\"status\"}\n{\"a\"");
    EXPECT_EQ(*decoder.next().value(), QByteArray("{\"type\":\"status\"}"));
    EXPECT_FALSE(decoder.next().value().has_value());
    decoder.append(":1}\n");
    EXPECT_EQ(*decoder.next().value(), QByteArray("{\"a\":1}"));

    // Twenty 64 KiB chunks with no newline make 1280 KiB. next must turn into a failure before
    // that, so the decoder caps a pending line below this size.
    StrictLineDecoder endless;
    const QByteArray chunk(64 * 1024, 'x');
    bool refused = false;
    for (int i = 0; i < 20 && !refused; ++i) {
        endless.append(chunk);
        refused = !endless.next().ok();
    }
    EXPECT_TRUE(refused);
}
} // namespace
