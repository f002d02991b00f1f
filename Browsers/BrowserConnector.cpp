/*
 * Writes and removes the two per-user JSON files that connect a Chromium-family browser, inside
 * its configuration folder under the config home given at construction. connect() checks that both
 * extension files were found, writes the host manifest and then the announcement, each atomically
 * through PrivateFile. disconnect() removes the announcement first and then the manifest, and
 * isConnected() is true only when both are regular files. For Firefox-family browsers, connect()
 * and disconnect() refuse with a translated message and touch no file.
 */
#include "BrowserConnector.h"

#include "ExtensionIdentity.h"
#include "Shared/PrivateFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Creates the file's parent folder when needed, then replaces the file in one step with indented
// JSON; if the folder cannot be made, the error is returned before any write.
Result<void> write(const QString& path, const QJsonObject& content)
{
    if (const Result<void> folder = PrivateFile::ensureFolder(QFileInfo(path).path()); !folder)
        return folder;
    return PrivateFile::writeAtomically(path, QJsonDocument(content).toJson());
}

Result<void> remove(const QString& path)
{
    QFile file(path);
    // A file that is already absent counts as removed, so disconnecting twice, or after a
    // half-finished connect, still succeeds.
    if (!file.exists() || file.remove())
        return Result<void>::success();
    return Result<void>::failure(path + QStringLiteral(": ") + file.errorString());
}
} // namespace

BrowserConnector::BrowserConnector(QString configHome, ExtensionFiles files)
    : m_configHome(std::move(configHome)), m_files(std::move(files))
{}

QString BrowserConnector::browserFolder(const SupportedBrowser& browser) const
{
    // configFolder is relative: a config home C and the folder "opera" give C/opera.
    return m_configHome + u'/' + browser.configFolder;
}

QString BrowserConnector::announcementPath(const SupportedBrowser& browser) const
{
    return browserFolder(browser) + QStringLiteral("/External Extensions/") +
           ExtensionIdentity::kExtensionId + QStringLiteral(".json");
}

QString BrowserConnector::hostManifestPath(const SupportedBrowser& browser) const
{
    return browserFolder(browser) + QStringLiteral("/NativeMessagingHosts/") + ExtensionIdentity::kHostName +
           QStringLiteral(".json");
}

Result<void> BrowserConnector::connect(const SupportedBrowser& browser) const
{
    if (browser.family == SupportedBrowser::Family::Firefox)
        return Result<void>::failure(QCoreApplication::translate(
            "BrowserConnector",
            "Firefox 只从系统文件夹加载 Tarnwall 的扩展：请安装 tarnwall 软件包，"
            "或在 Tarnwall 设置的浏览器部分点 Firefox ESR 的“连接”（需要一次管理员授权），"
            "两者都为这台电脑的所有用户连接 Firefox ESR"));
    if (m_files.packedExtension.isEmpty())
        return Result<void>::failure(QStringLiteral("the packed extension (tarnwall.crx) was not found"));
    if (m_files.hostProgram.isEmpty())
        return Result<void>::failure(QStringLiteral("the host program (TarnwallBrowserHost) was not found"));
    // The host manifest first: an extension installed without its host would only wait.
    const Result<void> host =
        write(hostManifestPath(browser),
              QJsonObject{{QStringLiteral("name"), ExtensionIdentity::kHostName},
                          {QStringLiteral("description"), QStringLiteral("Tarnwall")},
                          {QStringLiteral("path"), QFileInfo(m_files.hostProgram).absoluteFilePath()},
                          {QStringLiteral("type"), QStringLiteral("stdio")},
                          {QStringLiteral("allowed_origins"), QJsonArray{ExtensionIdentity::origin()}}});
    if (!host)
        return host;
    // If this write fails, the host manifest already written stays behind, and isConnected() still
    // reports false because it needs both files.
    return write(
        announcementPath(browser),
        QJsonObject{{QStringLiteral("external_crx"), QFileInfo(m_files.packedExtension).absoluteFilePath()},
                    {QStringLiteral("external_version"), ExtensionIdentity::version()}});
}

Result<void> BrowserConnector::disconnect(const SupportedBrowser& browser) const
{
    if (browser.family == SupportedBrowser::Family::Firefox)
        return Result<void>::failure(QCoreApplication::translate(
            "BrowserConnector", "Firefox ESR 为所有用户连接：卸载 tarnwall 软件包即可断开；从源代码构建时，"
                                "以管理员身份删除 Firefox 系统文件夹里的那两个文件"));
    // The announcement goes first; if it cannot be removed, the manifest is kept and that error is
    // returned.
    if (const Result<void> removed = remove(announcementPath(browser)); !removed)
        return removed;
    return remove(hostManifestPath(browser));
}

bool BrowserConnector::isConnected(const SupportedBrowser& browser) const
{
    return QFileInfo(announcementPath(browser)).isFile() && QFileInfo(hostManifestPath(browser)).isFile();
}
