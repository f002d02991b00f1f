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
        return QCoreApplication::translate("BrowserState",
                                           "已通过扩展连接（无痕窗口需在浏览器的扩展程序页面允许）");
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
