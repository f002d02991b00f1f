/*
 * Finds the packed extension and the host program by trying fixed places relative to the program's
 * own folder, and returns the first existing file as an absolute path, or an empty string when
 * none exists.
 */
#include "ExtensionFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kHostProgram = QStringLiteral("TarnwallBrowserHost");
const QString kPackedExtension = QStringLiteral("tarnwall.crx");
} // namespace

QString ExtensionFiles::find(const QString& applicationFolder, const QString& name, const QString& buildFolder,
                             const QString& installedFolder)
{
    // A program of the build tree sits one or two folders below its root.
    const QStringList relatives{name, QStringLiteral("../") + buildFolder + u'/' + name,
                                QStringLiteral("../../") + buildFolder + u'/' + name, installedFolder + u'/' + name};
    for (const QString& relative : relatives) {
        const QFileInfo file(QDir::cleanPath(applicationFolder + u'/' + relative));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

ExtensionFiles ExtensionFiles::locate(const QString& applicationFolder)
{
    return ExtensionFiles{
        find(applicationFolder, kPackedExtension, QStringLiteral("browser-extension"),
             QStringLiteral(TARNWALL_DATA_FROM_BIN "/tarnwall")),
        find(applicationFolder, kHostProgram, QStringLiteral("BrowserHost"), QStringLiteral(TARNWALL_LIBEXEC_FROM_BIN)),
    };
}
