#pragma once

#include "Shared/BlockedApplication.h"
#include "Shared/Result.h"

#include <QString>
#include <QStringList>

// A program installed for a test only, in a folder of its own: a copy of `sleep` named
// "throwaway-test-game", a desktop entry for it in an XDG data folder, and a wrapper script
// that starts it and reports how it ended. Nothing else on the machine runs this file.
class ThrowawayApplication
{
public:
    static constexpr const char* kProgramName = "throwaway-test-game";
    static constexpr const char* kDesktopFileID = "org.example.ThrowawayGame.desktop";

    // Everything under `folder`.
    static Result<ThrowawayApplication> install(const QString& folder);

    QString program() const { return m_binFolder + u'/' + QLatin1String(kProgramName); }
    QString binFolder() const { return m_binFolder; }
    QString dataFolder() const { return m_dataFolder; }
    QString wrapperScript() const { return m_binFolder + QStringLiteral("/run-test-game.sh"); }
    // A different program of the same name, elsewhere.
    QString lookAlike() const { return m_lookAlike; }
    // The command of the desktop entry, with its field codes dropped.
    const QStringList& entryCommand() const { return m_entryCommand; }
    // The blocked application, found and resolved as the picker does.
    const BlockedApplication& blocked() const { return m_blocked; }

private:
    QString m_binFolder;
    QString m_dataFolder;
    QString m_lookAlike;
    QStringList m_entryCommand;
    BlockedApplication m_blocked;
};
