/*
 * Reports which process owns the focused X11 window by reading window manager properties over an
 * xcb connection that is opened when first needed and then kept. Each query calls ensureConnected
 * first: it reuses a healthy connection, drops a broken one, and opens a new one only when a
 * display is named, the session is not Wayland and the retry pause has run out. A successful
 * connection resolves its screen's root window and interns both atoms once. The query then reads
 * the active window from the root and that window's process id.
 */
#include "X11ActiveWindow.h"

#include "Platform/linux/DevToolsLogging.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
// A display that could not be reached, or whose screen number does not exist, is not tried again
// for five seconds.
constexpr int kRetryIntervalMs = 5000;

// only_if_exists is 0, so the server creates the name if it lacks it; a failed request yields
// XCB_ATOM_NONE, which makes every later query give no answer. Passing a null reply to free does
// nothing.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A 32-bit property's first value.
std::optional<uint32_t> cardinalProperty(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type)
{
    // Asks for at most one 32-bit unit from offset 0. The value is used only when the reply's type
    // is the one requested, its format is 32 and at least four bytes came back, so a missing or
    // differently typed property gives none.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<uint32_t> value;
    if (reply && reply->type == type && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}
} // namespace

X11ActiveWindow::X11ActiveWindow()
    : X11ActiveWindow(qgetenv("DISPLAY"), !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                              qgetenv("XDG_SESSION_TYPE") == "wayland")
{}

// A deadline of zero has already expired, so the first query tries to connect at once.
X11ActiveWindow::X11ActiveWindow(QByteArray displayName, bool isWaylandSession)
    : m_displayName(std::move(displayName)), m_isWaylandSession(isWaylandSession), m_retryAfter(0)
{}

X11ActiveWindow::~X11ActiveWindow()
{
    disconnectDisplay();
}

void X11ActiveWindow::disconnectDisplay()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

bool X11ActiveWindow::ensureConnected()
{
    // A connection that has failed since it was opened is dropped below, and a new one is tried in
    // the same call.
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    disconnectDisplay();
    if (m_displayName.isEmpty() || m_isWaylandSession || !m_retryAfter.hasExpired())
        return false;

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(m_displayName.constData(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_retryAfter.setRemainingTime(kRetryIntervalMs);
        qCDebug(lcDevTools).noquote() << QStringLiteral("X11 display ") +
                                             QString::fromLocal8Bit(m_displayName) +
                                             QStringLiteral(" not reachable");
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps through the setup's screen list to the screen the display name chose, e.g. ":0.1"
    // gives 1; a number past the end leaves rem at 0 and counts as a failed attempt.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        m_retryAfter.setRemainingTime(kRetryIntervalMs);
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_activeWindowAtom = internAtom(connection, "_NET_ACTIVE_WINDOW");
    m_processAtom = internAtom(connection, "_NET_WM_PID");
    return true;
}

std::optional<qint64> X11ActiveWindow::activeWindowProcessIdentifier()
{
    // Each answer takes two server round trips, one per property.
    if (!ensureConnected() || m_activeWindowAtom == XCB_ATOM_NONE || m_processAtom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto window = cardinalProperty(m_connection, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW);
    // A root property of 0 means that no window is active.
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto pid = cardinalProperty(m_connection, *window, m_processAtom, XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0)
        return std::nullopt;
    return static_cast<qint64>(*pid);
}
