#include "BrowserState.h"

#include <QCoreApplication>

QString BrowserState::description() const
{
    switch (connection) {
    case Connection::NotInstalled:
        return QCoreApplication::translate("BrowserState", "未安装");
    case Connection::ExtensionRemoved:
        return QCoreApplication::translate("BrowserState",
                                           "扩展已在浏览器中被移除，浏览器不会自动重新安装它");
    case Connection::ThroughExtension:
        // Private windows are blocked only where the user let the extension in.
    {
        QString text = privateWindowsAllowed
                           ? QCoreApplication::translate("BrowserState", "已通过扩展连接")
                           : QCoreApplication::translate("BrowserState",
                                                         "已通过扩展连接（无痕窗口需在浏览器的扩展程序页面允许）");
        for (const QString& door : openDoors())
            text = QCoreApplication::translate("BrowserState", "%1。%2").arg(text, door);
        return text;
    }
    case Connection::ThroughDebuggingSwitch:
        return QCoreApplication::translate("BrowserState", "已通过调试开关连接");
    case Connection::Running:
        return isSetUp ? QCoreApplication::translate("BrowserState", "正在运行，重启浏览器后通过扩展连接")
                       : QCoreApplication::translate("BrowserState", "正在运行，未连接");
    case Connection::NotRunning:
        return isSetUp ? QCoreApplication::translate("BrowserState", "未运行，启动后通过扩展连接")
                       : QCoreApplication::translate("BrowserState", "未运行，未连接");
    }
    return {};
}

QStringList BrowserState::openDoors() const
{
    if (connection != Connection::ThroughExtension)
        return {};
    QStringList doors;
    const bool chromium = browser.family == SupportedBrowser::Family::Chromium;
    if (privateWindowsAllowed == false) {
        doors.append(chromium ? QCoreApplication::translate(
                                    "BrowserState", "无痕窗口未拦截：请在浏览器的扩展程序页面允许 Tarnwall 在无痕模式下运行")
                              : QCoreApplication::translate(
                                    "BrowserState", "隐私窗口未拦截：请在 Firefox 的附加组件页面允许 Tarnwall 在隐私窗口中运行"));
    }
    // A guest window runs without extensions; only the browser's managed policies close it. A
    // profile made after connecting gets the extension, after its first page (see below).
    if (chromium) {
        doors.append(QCoreApplication::translate("BrowserState", "访客窗口未拦截：开启严格模式后锁定期间会被关闭"));
        // The browser loads the extension's rules after the first navigation of a start, and of
        // a profile's first window.
        doors.append(QCoreApplication::translate(
            "BrowserState", "启动浏览器或新建用户资料时带的被屏蔽网址会先显示约 0.2 秒再转到拦截页：开启严格模式可避免"));
    }
    return doors;
}
