/*
 * Runs the built host program as a browser would, with an origin as its only argument, writes a
 * stream to its standard input and closes it. It then checks for a normal exit with the expected
 * code: 0 when input ends before any message, 2 for a caller other than the extension, and 1 for
 * any malformed frame.
 */
#include "tests/support/TemporaryHome.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts a length prefix in this machine's byte order ahead of the body; taking the length
// separately lets a frame claim more bytes than it carries.
QByteArray frame(const QByteArray& body, quint32 length)
{
    QByteArray bytes(sizeof length, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

// The real host program as a browser starts it, fed a stream and then end of input.
TEST(HostProgramTest, BadInputEndsTheHostWithAnErrorAndACleanExit)
{
    TemporaryHome home;
    // QProcess children inherit this environment, so the host's runtime folder lands inside the
    // temporary home; the variable is unset again at the end.
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());
    const QString origin = QStringLiteral("chrome-extension://gjgcilladeleajdkbefpkpkoagpojmpa/");
    struct Case
    {
        const char* name;
        QString origin;
        QByteArray input;
        int exitCode;
    };
    const Case cases[] = {
        {"closed at once", origin, {}, 0},
        {"another caller", QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop/"), {}, 2},
        {"truncated length", origin, QByteArray("\x02", 1), 1},
        {"length over the limit", origin, frame("{}", 0x7fffffff), 1},
        {"invalid UTF-8", origin, frame("{\"type\":\"\xc3\x28\"}", 14), 1},
        {"not an object", origin, frame("42", 2), 1},
        {"unknown message", origin, frame("{\"type\":\"read\"}", 15), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess host;
        host.start(QStringLiteral(TARNWALL_BROWSER_HOST_PATH), {c.origin});
        ASSERT_TRUE(host.waitForStarted(10000));
        host.write(c.input);
        host.closeWriteChannel();
        ASSERT_TRUE(host.waitForFinished(10000)) << "the host did not end";
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), c.exitCode) << host.readAllStandardError().toStdString();
    }
    qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
