#pragma once

#include "Platform/linux/ActiveWindowSource.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cstdint>

struct xcb_connection_t;

// The active window as an X11 window manager announces it: the root window's
// _NET_ACTIVE_WINDOW, and that window's _NET_WM_PID. Without a reachable display there is no
// answer. A Wayland session has no such query for its own windows, and an X11 answer there
// would speak only for the X11 windows, so there is no answer in a Wayland session either.
class X11ActiveWindow : public ActiveWindowSource
{
public:
    // The display and session as the environment names them.
    X11ActiveWindow();
    X11ActiveWindow(QByteArray displayName, bool isWaylandSession);
    ~X11ActiveWindow() override;

    X11ActiveWindow(const X11ActiveWindow&) = delete;
    X11ActiveWindow& operator=(const X11ActiveWindow&) = delete;

    std::optional<qint64> activeWindowProcessIdentifier() override;

private:
    bool ensureConnected();
    void disconnectDisplay();

    QByteArray m_displayName;
    bool m_isWaylandSession;
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_activeWindowAtom = 0;
    uint32_t m_processAtom = 0;
    // A display that could not be reached is tried again after a pause, not on every tick.
    QDeadlineTimer m_retryAfter;
};
