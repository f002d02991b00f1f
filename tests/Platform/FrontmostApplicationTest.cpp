/*
 * Tests that ProcWorkspace names the frontmost application by following the active window's
 * process id through a fake /proc tree. The active window comes from FixedActiveWindow, which
 * returns whatever owner the test last set. A second fixture starts its own Xvfb server, acts as a
 * window manager by setting the EWMH properties through xcb, and checks that X11ActiveWindow reads
 * back the process id. The fixture's connection must be made in SetUp before activateWindowOf can
 * run.
 */
#include "FakeProc.h"
#include "Platform/linux/ProcWorkspace.h"
#include "Platform/linux/X11ActiveWindow.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// Lets gtest print a RunningApplication in failure messages, with "-" for an absent identifier or
// name.
void PrintTo(const RunningApplication& application, std::ostream* out)
{
    *out << application.bundleIdentifier.value_or(QStringLiteral("-")).toStdString() << " "
         << application.localizedName.value_or(QStringLiteral("-")).toStdString() << " "
         << application.processIdentifier;
}

namespace {

class FixedActiveWindow : public ActiveWindowSource
{
public:
    std::optional<qint64> owner;
    std::optional<qint64> activeWindowProcessIdentifier() override { return owner; }
};

TEST(FrontmostApplicationTest, IsTheBrowserThatOwnsTheActiveWindow)
{
    FakeProc proc;
    // The browser runs with a remote debugging port, its renderer is a child of it, and a utility
    // process is a child of that renderer.
    proc.write({.pid = 700,
                .arguments = {"/usr/lib/chromium/chromium", "--remote-debugging-port=0"},
                .shortName = "chromium"});
    proc.write({.pid = 701, .arguments = {"/usr/lib/chromium/chromium", "--type=renderer"}, .parent = 700});
    proc.write({.pid = 702, .arguments = {"/usr/lib/chromium/chromium", "--type=utility"}, .parent = 701});
    proc.write({.pid = 800, .arguments = {"/usr/bin/xterm"}, .shortName = "xterm"});

    // The expectations: one step up from a helper reaches the browser, but two steps do not, so
    // 702 is reported as itself under the default short name.
    const struct
    {
        const char* name;
        std::optional<qint64> owner;
        std::optional<RunningApplication> frontmost;
    } cases[] = {
        {"the browser's own window", 700,
         RunningApplication{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), 700}},
        {"a window of a browser helper", 701,
         RunningApplication{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), 700}},
        {"a helper's helper is not followed that far", 702,
         RunningApplication{std::nullopt, QStringLiteral("process"), 702}},
        {"another application", 800, RunningApplication{std::nullopt, QStringLiteral("xterm"), 800}},
        {"no active window", std::nullopt, std::nullopt},
    };
    auto activeWindow = std::make_shared<FixedActiveWindow>();
    ProcWorkspace workspace(proc.root(), activeWindow);
    for (const auto& c : cases) {
        activeWindow->owner = c.owner;
        EXPECT_EQ(workspace.frontmostApplication(), c.frontmost) << c.name;
    }
    // Built without an active-window source, the workspace is expected to name no application
    // here.
    EXPECT_FALSE(ProcWorkspace(proc.root()).frontmostApplication());
}

// A private X server, so that the real query runs against a real display.
class X11ActiveWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        // Display numbers 90 to 139 are tried in turn, skipping any that already has a lock file.
        for (int number = 90; number < 140; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_display = ':' + QByteArray::number(number);
            m_server.start(
                xvfb, {QString::fromLatin1(m_display), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted())
                continue;
            // Waits until a client can connect or the server has exited; an exit, for example
            // because the display was taken meanwhile, moves on to the next number.
            if (waitUntil([&] { return connects() || m_server.state() == QProcess::NotRunning; }, 10000) &&
                m_server.state() == QProcess::Running)
                return;
        }
        FAIL() << "no X server could be started";
    }

    void TearDown() override
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished();
        }
    }

    bool connects()
    {
        // xcb_connect returns a connection object even on failure, and that object must still be
        // disconnected.
        xcb_connection_t* connection = xcb_connect(m_display.constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        m_connection = connection;
        return true;
    }

    xcb_atom_t atom(const char* name)
    {
        // Passing 0 for only_if_exists creates the atom if the server does not know it yet.
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }

    // What a window manager does when a window of `pid` gets the focus.
    void activateWindowOf(uint32_t pid)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(m_connection);
        // A round trip after the flush makes sure the server has applied both properties before
        // the test queries them over another connection.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    QProcess m_server;
    QByteArray m_display;
    xcb_connection_t* m_connection = nullptr;
};

TEST_F(X11ActiveWindowTest, NamesTheProcessOfTheActiveWindow)
{
    // The second argument says whether the session is Wayland; false here, so the X11 answer
    // counts.
    X11ActiveWindow activeWindow(m_display, false);
    // No window manager has named an active window yet.
    EXPECT_FALSE(activeWindow.activeWindowProcessIdentifier());

    activateWindowOf(4242);
    EXPECT_EQ(activeWindow.activeWindowProcessIdentifier(), 4242);
    activateWindowOf(4343);
    EXPECT_EQ(activeWindow.activeWindowProcessIdentifier(), 4343);

    // In a Wayland session the X11 answer speaks only for X11 windows, so there is none.
    EXPECT_FALSE(X11ActiveWindow(m_display, true).activeWindowProcessIdentifier());
}

TEST(X11ActiveWindowWithoutDisplayTest, HasNoAnswer)
{
    // Neither an empty display name nor a display number where no server was started gives an
    // answer.
    EXPECT_FALSE(X11ActiveWindow(QByteArray(), false).activeWindowProcessIdentifier());
    EXPECT_FALSE(X11ActiveWindow(":4999", false).activeWindowProcessIdentifier());
}

} // namespace
