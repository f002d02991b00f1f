/*
 * Drives the native messaging layer: NativeMessageDecoder cuts length-prefixed frames from a byte
 * stream, NativeMessageEncoder builds them within a size limit, and ExtensionSession turns
 * received messages into signals or stored state. A session takes bytes through receive() in any
 * chunking and is ended by finish(), which emits finished after a clean stream. A broken stream
 * emits failed once, with a reason, and after that the session reads nothing more and sends
 * nothing through the writer given to its constructor. ExtensionProtocol builds outgoing messages
 * and splits large rule lists into parts.
 */
#include "BrowserHost/ExtensionProtocol.h"
#include "BrowserHost/ExtensionSession.h"
#include "BrowserHost/NativeMessageDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray frame(const QByteArray& body, quint32 length)
{
    QByteArray bytes(sizeof length, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

QByteArray frame(const QByteArray& body)
{
    return frame(body, quint32(body.size()));
}

// failsAtEnd separates streams that stop inside a frame, which only finish() can tell apart from a
// pause, from streams that are refused as soon as the bytes arrive.
TEST(NativeMessageDecoderTest, EveryBrokenStreamEndsTheSessionWithAReason)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Where the reason is given: while reading, or only when the stream ends.
        bool failsAtEnd;
        const char* reason;
    };
    // The limit case carries a two-byte body yet claims kMaxMessageBytes + 1, so it fails on the
    // length alone. An empty frame counts as not JSON, and field errors name the field in quotes
    // or by its path, such as tabs[0] for a first tab that lacks its url.
    const Case cases[] = {
        {"truncated length", QByteArray("\x05\x00", 2), true, "ended inside a message"},
        {"truncated body", frame("{\"type\"", 20), true, "ended inside a message"},
        {"length over the limit", frame("{}", NativeMessageDecoder::kMaxMessageBytes + 1), false,
         "over the limit"},
        {"invalid UTF-8", frame("{\"type\":\"tabs\",\"x\":\"\xff\xfe\"}"), false, "not UTF-8"},
        {"not JSON", frame("{type: tabs}"), false, "not JSON"},
        {"not an object", frame("[1,2]"), false, "not a JSON object"},
        {"empty message", frame(""), false, "not JSON"},
        {"unknown message", frame("{\"type\":\"readFile\",\"path\":\"/etc/passwd\"}"), false,
         "unknown message"},
        {"no type", frame("{\"tabs\":[]}"), false, "without a type"},
        {"mistyped field", frame("{\"type\":\"blockPage\",\"request\":-1,\"url\":\"x\",\"record\":true}"),
         false, "\"request\""},
        {"private-window answer that is not a yes or no", frame("{\"type\":\"privateWindows\",\"allowed\":1}"),
         false, "\"allowed\""},
        {"tab without address",
         frame("{\"type\":\"tabs\",\"tabs\":[{\"id\":1,\"windowId\":1,\"active\":true,"
               "\"focused\":true}]}"),
         false, "tabs[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> written;
        // The writer records every write and reports success, so an empty list at the end shows
        // that nothing reached the browser.
        ExtensionSession session([&](const QByteArray& bytes) {
            written.append(bytes);
            return true;
        });
        QSignalSpy failed(&session, &ExtensionSession::failed);
        QSignalSpy finished(&session, &ExtensionSession::finished);
        session.receive(c.bytes);
        EXPECT_EQ(failed.size(), c.failsAtEnd ? 0 : 1);
        session.finish();
        // finish() adds no second failure to a session that has already failed, and a failed
        // session never emits finished.
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed.first().first().toString().contains(QString::fromUtf8(c.reason)))
            << failed.first().first().toString().toStdString();
        EXPECT_EQ(finished.size(), 0);
        // Nothing more is read or sent after a failure.
        session.receive(frame("{\"type\":\"tabs\",\"tabs\":[]}"));
        EXPECT_FALSE(session.send(ExtensionProtocol::release(1)));
        // The writer was never called, so not even the failure wrote anything back to the browser.
        EXPECT_TRUE(written.isEmpty());
    }
}

TEST(NativeMessageDecoderTest, MessagesArriveWhateverTheChunksTheyComeIn)
{
    const QByteArray tabs = frame("{\"type\":\"tabs\",\"tabs\":[{\"id\":4,\"windowId\":2,\"active\":true,"
                                  "\"focused\":false,\"url\":\"http://a.test/\"}]}");
    const QByteArray page =
        frame("{\"type\":\"blockPage\",\"request\":9,\"url\":\"http://b.test/\",\"record\":true}");
    const QByteArray doors = frame("{\"type\":\"privateWindows\",\"allowed\":false}");
    const QByteArray stream = tabs + page + doors;
    // Chunks of 1 byte, 3 bytes and the whole stream split the four-byte length prefixes and the
    // bodies at different points, and each split must yield the same three messages.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(3), stream.size()}) {
        SCOPED_TRACE(chunk);
        ExtensionSession session([](const QByteArray&) { return true; });
        QSignalSpy changed(&session, &ExtensionSession::tabsChanged);
        QSignalSpy requested(&session, &ExtensionSession::blockPageRequested);
        QSignalSpy finished(&session, &ExtensionSession::finished);
        QSignalSpy privateWindows(&session, &ExtensionSession::privateWindowsReported);
        // mid() shortens the last chunk when the stream size is not a multiple of the chunk size.
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            session.receive(stream.mid(at, chunk));
        session.finish();
        EXPECT_EQ(changed.size(), 1);
        ASSERT_EQ(session.tabs().size(), 1);
        // The Tab fields follow the JSON in order: id 4, windowId 2, active, not focused, then the
        // url.
        EXPECT_EQ(session.tabs().first(),
                  (ExtensionProtocol::Tab{4, 2, true, false, QStringLiteral("http://a.test/")}));
        ASSERT_EQ(requested.size(), 1);
        const auto request = requested.first().first().value<ExtensionProtocol::BlockPageRequest>();
        EXPECT_EQ(request.request, 9);
        EXPECT_EQ(request.url, QStringLiteral("http://b.test/"));
        EXPECT_TRUE(request.record);
        ASSERT_EQ(privateWindows.size(), 1);
        EXPECT_FALSE(privateWindows.first().first().toBool());
        EXPECT_EQ(finished.size(), 1);
        EXPECT_TRUE(session.isClosed());
    }
}

// Round trip: what the encoder frames, the decoder reads back as the same object. The outer check
// is that decoding did not fail, and the inner check is that a complete message came out.
TEST(NativeMessageEncoderTest, FramesCarryTheLengthAndRefuseWhatTheBrowserWouldRefuse)
{
    const Result<QByteArray> encoded = NativeMessageEncoder::encode(ExtensionProtocol::release(3));
    ASSERT_TRUE(encoded);
    NativeMessageDecoder decoder;
    decoder.append(encoded.value());
    const auto decoded = decoder.next();
    ASSERT_TRUE(decoded && decoded.value());
    EXPECT_EQ(*decoded.value(), ExtensionProtocol::release(3));

    // A string of exactly kMaxMessageBytes characters is already over the limit once the message's
    // other fields and JSON quoting are added, so encode must fail.
    const QString huge(NativeMessageEncoder::kMaxMessageBytes, u'a');
    EXPECT_FALSE(NativeMessageEncoder::encode(ExtensionProtocol::show(1, huge)));
}

TEST(ExtensionProtocolTest, AHundredThousandSitesGoInPartsThatEachFitOneMessage)
{
    QStringList domains;
    QStringList hosts;
    // Every tenth entry goes to hosts, giving 10,000 hosts and 90,000 domains, which must need
    // more than one part.
    for (int i = 0; i < 100000; ++i)
        (i % 10 == 0 ? hosts : domains).append(QStringLiteral("site-number-%1.example.org").arg(i));
    const QList<QJsonObject> parts = ExtensionProtocol::rules(domains, hosts);
    ASSERT_GT(parts.size(), 1);
    QStringList gotDomains;
    QStringList gotHosts;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Each part carries its zero-based index and the total count, and joining the parts in
        // order gives back both lists unchanged.
        EXPECT_EQ(parts[i].value(QStringLiteral("part")).toInt(), i);
        EXPECT_EQ(parts[i].value(QStringLiteral("parts")).toInt(), parts.size());
        EXPECT_TRUE(NativeMessageEncoder::encode(parts[i])) << "part " << i;
        for (const QJsonValue& value : parts[i].value(QStringLiteral("domains")).toArray())
            gotDomains.append(value.toString());
        for (const QJsonValue& value : parts[i].value(QStringLiteral("hosts")).toArray())
            gotHosts.append(value.toString());
    }
    EXPECT_EQ(gotDomains, domains);
    EXPECT_EQ(gotHosts, hosts);

    // No rules is still a message: it clears what the browser kept.
    const QList<QJsonObject> none = ExtensionProtocol::rules({}, {});
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none.first().value(QStringLiteral("domains")).toArray().isEmpty());
}

} // namespace
