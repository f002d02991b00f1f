#pragma once

#include <QString>
#include <QStringList>

// What the application blocker knows of one process of the user.
struct RunningProcess
{
    qint64 processID = 0;
    qint64 parentID = 0;
    // Clock ticks since boot: with the process id, tells the process from a later one that
    // reuses the id.
    qint64 startTicks = 0;
    // The program file the process runs, symbolic links resolved.
    QString executable;
    QStringList arguments;
    // For the relative paths among the arguments.
    QString workingFolder;
    // The Flatpak application it belongs to; empty outside a Flatpak sandbox.
    QString flatpakID;

    friend bool operator==(const RunningProcess&, const RunningProcess&) = default;
};
