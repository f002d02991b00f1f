#include "OpenDoors.h"

QStringList OpenDoors::lockLines(const QList<BrowserState>& states)
{
    QStringList privateWindows;
    QStringList guestWindows;
    for (const BrowserState& state : states) {
        if (state.connection != BrowserState::Connection::ThroughExtension)
            continue;
        if (state.privateWindowsAllowed == false)
            privateWindows.append(state.browser.displayName);
        if (state.browser.family == SupportedBrowser::Family::Chromium)
            guestWindows.append(state.browser.displayName);
    }
    QStringList lines;
    if (!privateWindows.isEmpty())
        lines.append(QStringLiteral("无痕窗口未拦截：") + privateWindows.join(QStringLiteral("、")));
    if (!guestWindows.isEmpty())
        lines.append(QStringLiteral("访客窗口未拦截：") + guestWindows.join(QStringLiteral("、")));
    return lines;
}
