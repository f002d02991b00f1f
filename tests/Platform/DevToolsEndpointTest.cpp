/*
 * Tests for reading a Chromium-style DevTools endpoint: DevToolsActivePort::parse turns a port
 * file's bytes into a port and browser WebSocket path, or an error naming the fault.
 * DevToolsEndpointLocator reads a process's command line, environment and working folder from a
 * FakeProc tree and finds that browser's profile folder and port file under a temporary home.
 * DevToolsRoute wraps a locator and reports whether a running application's endpoint can be
 * reached. Each test builds its locator from m_proc.root() and m_home.path() after writing the
 * fake processes and port files it needs.
 */
#include "FakeProc.h"
#include "Platform/linux/DevToolsActivePort.h"
#include "Platform/linux/DevToolsEndpointLocator.h"
#include "Platform/linux/DevToolsRoute.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DevToolsActivePortTest, ReadsPortAndBrowserPath)
{
    // The same endpoint written with LF, with CRLF plus a trailing CRLF, and with an extra third
    // line must all parse alike, so line endings are trimmed and lines after the path are ignored.
    const QByteArray written[] = {
        "41879\n/devtools/browser/19b97c3d-42b0-4e8c-a9c8-1a9ddf0c64ac",
        "41879\r\n/devtools/browser/19b97c3d-42b0-4e8c-a9c8-1a9ddf0c64ac\r\n",
        "41879\n/devtools/browser/19b97c3d-42b0-4e8c-a9c8-1a9ddf0c64ac\nsomething a later version adds\n",
    };
    for (const QByteArray& contents : written) {
        const auto endpoint = DevToolsActivePort::parse(contents);
        // ASSERT rather than EXPECT, because dereferencing a failed result below would be invalid;
        // the streamed contents and error identify which variant failed.
        ASSERT_TRUE(endpoint) << contents.toStdString() << ": " << endpoint.error().toStdString();
        EXPECT_EQ(endpoint->port, 41879);
        EXPECT_EQ(endpoint->browserPath,
                  QStringLiteral("/devtools/browser/19b97c3d-42b0-4e8c-a9c8-1a9ddf0c64ac"));
    }
}

TEST(DevToolsActivePortTest, RejectsMalformedFiles)
{
    // Each case is matched by a substring of the error, not the full message, so only the key
    // phrase is pinned down.
    const struct
    {
        const char* name;
        // Contents are QByteArray so the binary case can hold its leading NUL with an explicit
        // length of 5; a plain char* would stop at the NUL and give an empty array.
        QByteArray contents;
        // The port must be plain decimal in 1..65535 with no sign, space or prefix, and the path
        // must be /devtools/browser/ plus a non-empty ASCII identifier without spaces, line breaks
        // or "..". The huge case is one byte over kMaxFileSize and all digits, so only the size
        // check can reject it.
        const char* complaint;
    } cases[] = {
        {"empty", "", "incomplete"},
        {"port only, caught half-written", "41879", "incomplete"},
        {"port and empty path", "41879\n\n", "incomplete"},
        {"port zero", "0\n/devtools/browser/x", "no valid port"},
        {"port too large", "65536\n/devtools/browser/x", "no valid port"},
        {"port overflowing", "99999999999999999999\n/devtools/browser/x", "no valid port"},
        {"signed port", "+9222\n/devtools/browser/x", "no valid port"},
        {"port with spaces", " 9222\n/devtools/browser/x", "no valid port"},
        {"hexadecimal port", "0x2406\n/devtools/browser/x", "no valid port"},
        {"page path", "9222\n/devtools/page/ABC", "no browser WebSocket path"},
        {"path without identifier", "9222\n/devtools/browser/", "no browser WebSocket path"},
        {"path smuggling a header", "9222\n/devtools/browser/x HTTP/1.1\r\nHost: evil",
         "no browser WebSocket path"},
        {"path leaving the folder", "9222\n/devtools/browser/../../json/new", "no browser WebSocket path"},
        {"non-ASCII path", "9222\n/devtools/browser/\xc3\xa9", "no browser WebSocket path"},
        {"binary", QByteArray("\x00\x01\x02\n\x03", 5), "no valid port"},
        {"huge", QByteArray(DevToolsActivePort::kMaxFileSize + 1, '1'), "larger than"},
    };
    // ASSERT_FALSE stops the test at the first input that wrongly parses.
    for (const auto& c : cases) {
        const auto endpoint = DevToolsActivePort::parse(c.contents);
        ASSERT_FALSE(endpoint) << c.name;
        EXPECT_TRUE(endpoint.error().contains(QLatin1String(c.complaint)))
            << c.name << ": " << endpoint.error().toStdString();
    }
}

// Each test gets a fresh fake process tree and two temporary folders, one standing for the home
// folder and one for an explicit profile.
class DevToolsEndpointLocatorTest : public ::testing::Test
{
protected:
    // The file is closed before its time is set, so the flushed write cannot overwrite the chosen
    // modification time; the reopen is needed because setFileTime works on an open file.
    void writePortFile(const QString& folder, const QByteArray& contents,
                       std::optional<QDateTime> modified = {})
    {
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/DevToolsActivePort"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        if (modified) {
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
        }
    }

    // Built from the profile's absolute path in local 8-bit encoding, matching the byte arguments
    // FakeProc stores.
    QByteArray profile() const { return "--user-data-dir=" + m_profile.path().toLocal8Bit(); }

    FakeProc m_proc;
    QTemporaryDir m_home;
    QTemporaryDir m_profile;
};

TEST_F(DevToolsEndpointLocatorTest, PrefersThePortFileOfTheUserDataFolder)
{
    // One port file serves pids 10 to 13, which each name the same folder differently and must all
    // resolve to it.
    writePortFile(m_profile.path(), "41001\n/devtools/browser/abc");
    m_proc.write(
        {.pid = 10, .arguments = {"/usr/lib/chromium/chromium", profile(), "--remote-debugging-port=0"}});
    // Pid 11 names port 9333 yet must yield 41001, so a valid port file beats the switch's value.
    m_proc.write(
        {.pid = 11, .arguments = {"/usr/lib/chromium/chromium", profile(), "--remote-debugging-port=9333"}});
    // A relative folder is the browser's, taken from its working folder.
    const QFileInfo folder(m_profile.path());
    // The relative folder is the profile's last component and the working folder its parent, so
    // joining them gives the profile path back.
    m_proc.write({.pid = 12,
                  .arguments = {"chromium", "--user-data-dir=" + folder.fileName().toLocal8Bit(),
                                "--remote-debugging-port=0"},
                  .workingFolder = folder.path()});
    // Chromium replaces its command line with a title, its arguments joined by spaces, some
    // seconds after it starts.
    m_proc.write(
        {.pid = 13,
         .arguments = {"/usr/lib/chromium/chromium --load-extension http://example.test/ --headless " +
                       profile() + " --remote-debugging-port=0 --noerrdialogs"}});

    // The locator reads processes under the fake root and resolves default folders against the
    // temporary home.
    const DevToolsEndpointLocator locator(m_proc.root(), m_home.path());
    for (qint64 pid : {10, 11, 12, 13}) {
        const auto endpoint = locator.locate(pid);
        ASSERT_TRUE(endpoint) << pid << ": " << endpoint.error().toStdString();
        EXPECT_EQ(endpoint.value(), (DevToolsEndpoint{41001, QStringLiteral("/devtools/browser/abc")}))
            << pid;
    }
}

TEST_F(DevToolsEndpointLocatorTest, FallsBackToAFixedPortSwitch)
{
    // No file; a file left over from an earlier run; a broken file.
    m_proc.write({.pid = 20, .arguments = {"chromium", profile(), "--remote-debugging-port=9222"}});
    const DevToolsEndpointLocator locator(m_proc.root(), m_home.path());
    // With no port file the switch's port is used and the browser path is left empty.
    EXPECT_EQ(locator.locate(20).value(), (DevToolsEndpoint{9222, QString()}));

    // A modification time an hour in the past marks the file as left over from an earlier run, so
    // it is ignored.
    writePortFile(m_profile.path(), "41001\n/devtools/browser/old",
                  QDateTime::currentDateTimeUtc().addSecs(-3600));
    EXPECT_EQ(locator.locate(20).value(), (DevToolsEndpoint{9222, QString()}));

    // An unparseable file is ignored in favour of the switch as well.
    writePortFile(m_profile.path(), "garbage");
    EXPECT_EQ(locator.locate(20).value(), (DevToolsEndpoint{9222, QString()}));
}

TEST_F(DevToolsEndpointLocatorTest, FindsTheDefaultProfileFolderOfEachBrowser)
{
    const struct
    {
        // No --user-data-dir is given, so the executable's path alone decides the default folder
        // name.
        QByteArray executable;
        // Extra variables, with "@" replaced by the home path; an absolute XDG_CONFIG_HOME
        // replaces ~/.config, a relative one is ignored, and CHROME_CONFIG_HOME wins over
        // XDG_CONFIG_HOME.
        QList<QByteArray> environment;
        QString folder;
    } cases[] = {
        {"/usr/lib/chromium/chromium", {}, QStringLiteral("/.config/chromium")},
        {"/opt/google/chrome/chrome", {}, QStringLiteral("/.config/google-chrome")},
        {"/opt/google/chrome-beta/chrome", {}, QStringLiteral("/.config/google-chrome-beta")},
        {"/opt/microsoft/msedge/msedge", {}, QStringLiteral("/.config/microsoft-edge")},
        {"/opt/microsoft/msedge-dev/msedge", {}, QStringLiteral("/.config/microsoft-edge-dev")},
        {"/opt/brave.com/brave/brave", {}, QStringLiteral("/.config/BraveSoftware/Brave-Browser")},
        {"/opt/brave.com/brave-nightly/brave",
         {},
         QStringLiteral("/.config/BraveSoftware/Brave-Browser-Nightly")},
        {"/usr/lib/x86_64-linux-gnu/opera/opera", {}, QStringLiteral("/.config/opera")},
        {"/usr/lib/chromium/chromium", {"XDG_CONFIG_HOME=@/xdg"}, QStringLiteral("/xdg/chromium")},
        {"/usr/lib/chromium/chromium", {"XDG_CONFIG_HOME=relative"}, QStringLiteral("/.config/chromium")},
        {"/usr/lib/chromium/chromium",
         {"XDG_CONFIG_HOME=@/xdg", "CHROME_CONFIG_HOME=@/chrome"},
         QStringLiteral("/chrome/chromium")},
    };
    const DevToolsEndpointLocator locator(m_proc.root(), m_home.path());
    // Incremented before each write, so the cases expect 42001, 42002 and so on, and a wrong
    // folder's file cannot give the right port.
    quint16 port = 42000;
    for (const auto& c : cases) {
        QList<QByteArray> environment{"HOME=" + m_home.path().toLocal8Bit()};
        // The loop variable is a copy because replace changes it and the table is const.
        for (QByteArray variable : c.environment)
            environment.append(variable.replace('@', m_home.path().toLocal8Bit()));
        const QString folder = m_home.path() + c.folder;
        writePortFile(folder, QByteArray::number(++port) + "\n/devtools/browser/x");
        // Pid 30 is rewritten for every case, so each lookup sees only this case's process.
        m_proc.write({.pid = 30,
                      .arguments = {c.executable, "--remote-debugging-port=0"},
                      .environment = environment});

        const auto endpoint = locator.locate(30);
        ASSERT_TRUE(endpoint) << c.folder.toStdString() << ": " << endpoint.error().toStdString();
        EXPECT_EQ(endpoint->port, port) << c.folder.toStdString();
        // Removing the folder keeps this case's file from answering for the next one.
        QDir(folder).removeRecursively();
    }
}

TEST_F(DevToolsEndpointLocatorTest, ExplainsWhyThereIsNoEndpoint)
{
    // The stale file sits in its own subfolder so the other cases' profile folder holds no port
    // file.
    writePortFile(m_profile.path() + QStringLiteral("/stale"), "41001\n/devtools/browser/old",
                  QDateTime::currentDateTimeUtc().addSecs(-3600));
    const QByteArray stale = profile() + "/stale";
    const struct
    {
        const char* name;
        QList<QByteArray> arguments;
        const char* complaint;
    } cases[] = {
        {"no switch", {"chromium", profile()}, "started without --remote-debugging-port"},
        {"port chosen but not announced",
         {"chromium", profile(), "--remote-debugging-port=0"},
         "no DevToolsActivePort"},
        {"switch after the end of switches",
         {"chromium", profile(), "--", "--remote-debugging-port=9222"},
         "started without"},
        {"unusable port", {"chromium", profile(), "--remote-debugging-port=http"}, "started without"},
        {"file from an earlier run",
         {"chromium", stale, "--remote-debugging-port=0"},
         "left over from an earlier run"},
    };
    const DevToolsEndpointLocator locator(m_proc.root(), m_home.path());
    for (const auto& c : cases) {
        // Pid 40 is overwritten per case with that case's arguments.
        m_proc.write({.pid = 40, .arguments = c.arguments});
        const auto endpoint = locator.locate(40);
        ASSERT_FALSE(endpoint) << c.name;
        EXPECT_TRUE(endpoint.error().contains(QLatin1String(c.complaint)))
            << c.name << ": " << endpoint.error().toStdString();
    }
    // Pid 41 was never written, so the process counts as gone.
    EXPECT_TRUE(locator.locate(41).error().contains(QStringLiteral("gone")));
}

TEST_F(DevToolsEndpointLocatorTest, ReadsSwitchesAsTheBrowserDoes)
{
    const QStringList arguments{QStringLiteral("chromium"),
                                QStringLiteral("--user-data-dir=/a"),
                                QStringLiteral("-user-data-dir=/b"),
                                QStringLiteral("--user-data-directory=/c"),
                                QStringLiteral("--"),
                                QStringLiteral("--user-data-dir=/d")};
    // "/b" wins: a single dash is accepted, the later of /a and /b is taken, the longer name
    // user-data-directory does not match, and nothing after "--" is read.
    EXPECT_EQ(DevToolsEndpointLocator::switchValue(arguments, u"user-data-dir"), QStringLiteral("/b"));
    // An absent switch gives no value rather than an empty one.
    EXPECT_FALSE(DevToolsEndpointLocator::switchValue(arguments, u"remote-debugging-port"));
}

} // namespace

TEST_F(DevToolsEndpointLocatorTest, TheRouteReachesABrowserOnlyWhileItsPortAnswers)
{
    // A real listener on a free local port stands in for the browser's DevTools socket; its port
    // goes into the file.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    writePortFile(m_profile.path(), QByteArray::number(server.serverPort()) + "\n/devtools/browser/abc");
    m_proc.write({.pid = 50, .arguments = {"chromium", profile(), "--remote-debugging-port=0"}});
    // Started without the switch: nothing tells where it would answer.
    m_proc.write({.pid = 51, .arguments = {"chromium"}});

    DevToolsRoute route(DevToolsEndpointLocator(m_proc.root(), m_home.path()));
    const RunningApplication reached{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 50};
    const RunningApplication without{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 51};
    // Pid 50 has a readable port file whose port accepts connections; pid 51 has no switch, so
    // there is no endpoint to try.
    EXPECT_TRUE(route.reaches(reached));
    EXPECT_FALSE(route.reaches(without));
    // The same answering port, opened by a browser the debugging connection does not block in.
    m_proc.write({.pid = 52, .arguments = {"/opt/vivaldi/vivaldi-bin", profile(), "--remote-debugging-port=0"}});
    EXPECT_FALSE(route.reaches(RunningApplication{QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("Vivaldi"), 52}));

    // Once the listener closes, the same process is no longer reached, so reaches checks the port
    // on every call.
    server.close();
    EXPECT_FALSE(route.reaches(reached)) << "a port file naming a closed port";
}
