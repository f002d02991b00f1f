/*
 * Prepares the system-wide Firefox connection without performing it. Files::locate finds the
 * zipped extension, the host program and the installer. prepare() checks all three, writes the
 * host manifest into a staging folder, and returns the pkexec command that installs both files.
 * explanation() gives the text shown before the administrator prompt. The caller runs the command,
 * and nothing here asks for root.
 */
#include "FirefoxSystemSetup.h"

#include "ExtensionFiles.h"
#include "ExtensionIdentity.h"
#include "Shared/PrivateFile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kInstaller = QStringLiteral("tarnwall-firefox-setup");
} // namespace

FirefoxSystemSetup::Files FirefoxSystemSetup::Files::locate(const QString& applicationFolder)
{
    // The host program comes from ExtensionFiles::locate, so it is found the same way as for
    // Chromium-family browsers; the extension is looked up by the Firefox extension id plus
    // ".xpi".
    return Files{
        ExtensionFiles::find(applicationFolder, ExtensionIdentity::kFirefoxExtensionId + QStringLiteral(".xpi"),
                             QStringLiteral("browser-extension"), QStringLiteral(TARNWALL_DATA_FROM_BIN "/tarnwall")),
        ExtensionFiles::locate(applicationFolder).hostProgram,
        ExtensionFiles::find(applicationFolder, kInstaller, QStringLiteral("packaging"),
                             QStringLiteral(TARNWALL_LIBEXEC_FROM_BIN)),
    };
}

QString FirefoxSystemSetup::explanation()
{
    return QCoreApplication::translate(
        "FirefoxSystemSetup",
        "Firefox ESR 只从系统文件夹加载 Tarnwall 的扩展。接下来会请你输入管理员密码，然后只复制两个文件："
        "把扩展放进 /usr/share/mozilla/extensions/，把助手程序的说明文件放进 "
        "/usr/lib/mozilla/native-messaging-hosts/。这台电脑上所有用户的 Firefox ESR 都会加载它，"
        "重启一次 Firefox 后生效。");
}

Result<QStringList> FirefoxSystemSetup::prepare(const Files& files, const QString& stagingFolder)
{
    // Each missing file is reported on its own, in the order extension, host, installer, and
    // nothing is written until all three were found.
    if (files.firefoxPackage.isEmpty())
        return Result<QStringList>::failure(
            QCoreApplication::translate("FirefoxSystemSetup", "找不到 Firefox 扩展（%1）")
                .arg(ExtensionIdentity::kFirefoxExtensionId + QStringLiteral(".xpi")));
    if (files.hostProgram.isEmpty())
        return Result<QStringList>::failure(
            QCoreApplication::translate("FirefoxSystemSetup", "找不到助手程序（TarnwallBrowserHost）"));
    if (files.installer.isEmpty())
        return Result<QStringList>::failure(
            QCoreApplication::translate("FirefoxSystemSetup", "找不到安装程序（%1）").arg(kInstaller));

    // The manifest file is named after the host, matching its name field.
    const QString manifest = stagingFolder + u'/' + ExtensionIdentity::kHostName + QStringLiteral(".json");
    const QJsonObject content{
        {QStringLiteral("name"), ExtensionIdentity::kHostName},
        {QStringLiteral("description"), QStringLiteral("Tarnwall")},
        {QStringLiteral("path"), files.hostProgram},
        {QStringLiteral("type"), QStringLiteral("stdio")},
        {QStringLiteral("allowed_extensions"), QJsonArray{ExtensionIdentity::kFirefoxExtensionId}}};
    if (const Result<void> written = PrivateFile::writeAtomically(manifest, QJsonDocument(content).toJson());
        !written)
        return Result<QStringList>::failure(written.error());
    // The manifest's path is the staged copy, so the installer receives the extension and that
    // file in this order after its own path.
    return QStringList{QStringLiteral("pkexec"), files.installer, files.firefoxPackage, manifest};
}
