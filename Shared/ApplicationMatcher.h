#pragma once

#include "BlockedApplication.h"
#include "RunningProcess.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which running processes belong to a blocked application. A process belongs to one when
// - it runs one of the application's programs (the file itself, however it was started: from
//   the menu, by name from a terminal, by a script), or
// - it is an interpreter (a shell, python, perl, ...) running one of the application's wrapper
//   scripts: the first argument that is not an option is the script, and no "-c"-like option
//   comes before it, or
// - it runs in the Flatpak sandbox of the application's Flatpak id, or
// - its parent (or the parent's parent, ...) belongs to the application.
// Names alone never count: a process called like the program but running another file, a
// helper whose name starts like it, or a command line that merely mentions it is not matched.
class ApplicationMatcher
{
public:
    explicit ApplicationMatcher(const QList<BlockedApplication>& applications);

    // For each process of the list that belongs to an application, the application's index.
    QHash<qint64, qsizetype> match(const QList<RunningProcess>& processes) const;
    // The application the process itself belongs to, leaving its parents aside.
    std::optional<qsizetype> matchOwn(const RunningProcess& process) const;

private:
    std::optional<qsizetype> scriptOf(const RunningProcess& process) const;

    QHash<QString, qsizetype> m_executables;
    QHash<QString, qsizetype> m_scripts;
    QHash<QString, qsizetype> m_flatpaks;
    // The file names of the scripts: only an argument with one of them is looked up on disk.
    QSet<QString> m_scriptNames;
};
