#include "BrowserState.h"

QString BrowserState::description() const
{
    switch (connection) {
    case Connection::NotInstalled:
        return QStringLiteral("未安装");
    case Connection::ExtensionRemoved:
        return QStringLiteral("扩展已在浏览器中被移除，浏览器不会自动重新安装它");
    case Connection::ThroughExtension:
        // Private windows are blocked only where the user let the extension in.
        return QStringLiteral("已通过扩展连接（无痕窗口需在浏览器的扩展程序页面允许）");
    case Connection::ThroughDebuggingSwitch:
        return QStringLiteral("已通过调试开关连接");
    case Connection::Running:
        return isSetUp ? QStringLiteral("正在运行，重启浏览器后通过扩展连接")
                       : QStringLiteral("正在运行，未连接");
    case Connection::NotRunning:
        return isSetUp ? QStringLiteral("未运行，启动后通过扩展连接") : QStringLiteral("未运行，未连接");
    }
    return {};
}
