/*
 * Gathers, across the browsers connected through the extension, which ones leave private windows
 * or guest windows unblocked, and turns each non-empty group into one translated line that joins
 * their display names.
 */
#include "OpenDoors.h"

#include <QCoreApplication>

QStringList OpenDoors::lockLines(const QList<BrowserState>& states)
{
    QStringList privateWindows;
    QStringList guestWindows;
    for (const BrowserState& state : states) {
        if (state.connection != BrowserState::Connection::ThroughExtension)
            continue;
        // An optional that holds no answer yet compares unequal to false, so a browser whose
        // extension has not reported is not listed.
        if (state.privateWindowsAllowed == false)
            privateWindows.append(state.browser.displayName);
        if (state.browser.family == SupportedBrowser::Family::Chromium)
            guestWindows.append(state.browser.displayName);
    }
    QStringList lines;
    if (!privateWindows.isEmpty())
        lines.append(QCoreApplication::translate("OpenDoors", "无痕窗口未拦截：%1").arg(privateWindows.join(QCoreApplication::translate("OpenDoors", "、"))));
    if (!guestWindows.isEmpty())
        lines.append(QCoreApplication::translate("OpenDoors", "访客窗口未拦截：%1").arg(guestWindows.join(QCoreApplication::translate("OpenDoors", "、"))));
    return lines;
}
