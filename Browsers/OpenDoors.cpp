#include "OpenDoors.h"

QStringList OpenDoors::lockLines(const QList<BrowserState>& states)
{
    QStringList privateWindows;
    QStringList guestsAndProfiles;
    for (const BrowserState& state : states) {
        if (state.connection != BrowserState::Connection::ThroughExtension)
            continue;
        if (state.privateWindowsAllowed == false)
            privateWindows.append(state.browser.displayName);
        if (state.browser.family == SupportedBrowser::Family::Chromium)
            guestsAndProfiles.append(state.browser.displayName);
    }
    QStringList lines;
    if (!privateWindows.isEmpty())
        lines.append(QStringLiteral("无痕窗口未拦截：") + privateWindows.join(QStringLiteral("、")));
    if (!guestsAndProfiles.isEmpty())
        lines.append(QStringLiteral("访客窗口和新建的用户资料未拦截：") + guestsAndProfiles.join(QStringLiteral("、")));
    return lines;
}
