#include "ExtensionFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kHostProgram = QStringLiteral("TarnwallBrowserHost");
const QString kPackedExtension = QStringLiteral("tarnwall.crx");

QString firstFile(const QString& folder, const QStringList& relatives)
{
    for (const QString& relative : relatives) {
        const QFileInfo file(QDir::cleanPath(folder + u'/' + relative));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}
} // namespace

ExtensionFiles ExtensionFiles::locate(const QString& applicationFolder)
{
    // A program of the build tree sits one or two folders below its root.
    const QString installedHost = QStringLiteral(TARNWALL_LIBEXEC_FROM_BIN "/") + kHostProgram;
    const QString installedExtension = QStringLiteral(TARNWALL_DATA_FROM_BIN "/tarnwall/") + kPackedExtension;
    return ExtensionFiles{
        firstFile(applicationFolder,
                  {kPackedExtension, QStringLiteral("../browser-extension/") + kPackedExtension,
                   QStringLiteral("../../browser-extension/") + kPackedExtension, installedExtension}),
        firstFile(applicationFolder, {kHostProgram, QStringLiteral("../BrowserHost/") + kHostProgram,
                                      QStringLiteral("../../BrowserHost/") + kHostProgram, installedHost}),
    };
}
