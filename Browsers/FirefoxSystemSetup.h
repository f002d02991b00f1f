#pragma once

#include "Shared/Result.h"

#include <QString>
#include <QStringList>

// Firefox ESR's system part for a Tarnwall built from source: Firefox loads an unsigned
// extension only from its system folder, so connecting it needs root. One administrator prompt
// (pkexec) runs a small installer that only copies two files into place: the zipped extension
// and the helper's manifest, which names this build's helper.
class FirefoxSystemSetup
{
public:
    struct Files
    {
        QString firefoxPackage;
        QString hostProgram;
        QString installer;

        // Beside the program, in the build tree, or in the install prefix. Empty when missing.
        static Files locate(const QString& applicationFolder);
    };

    // What the administrator prompt is for, in plain words, shown before it asks.
    static QString explanation();

    // Writes the helper's manifest into `stagingFolder` and returns the command to run:
    // pkexec, the installer, the extension and that manifest.
    static Result<QStringList> prepare(const Files& files, const QString& stagingFolder);
};
