#pragma once

#include <QString>

// Where the packed extension and the native host program are, as absolute paths the
// browsers' files can name.
struct ExtensionFiles
{
    QString packedExtension;
    QString hostProgram;

    // Found from a program's own folder: beside it, in the build tree, or in the install
    // prefix (libexec for the host, share/tarnwall for the extension). Empty when missing.
    static ExtensionFiles locate(const QString& applicationFolder);

    // `name` beside the program, in the build tree's `buildFolder`, or in `installedFolder`
    // (relative to the program's folder), as an absolute path. Empty when missing.
    static QString find(const QString& applicationFolder, const QString& name, const QString& buildFolder,
                        const QString& installedFolder);
};
