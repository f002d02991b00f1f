#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What tells one running browser apart from another of the same name: its main process and the
// profile folder it was started with. The native host records both for the browser that
// started it, so that a second instance beside it is not taken for the connected one.
// Each function takes a command line as /proc gives it, including Chromium's, which replaces
// its arguments with one string of them joined by spaces.
namespace BrowserInstance {
// The arguments of a command line as /proc gives it: Chromium's title split at its spaces again
// (an argument with a space in it, lost in the title, comes back in pieces).
QStringList arguments(const QStringList& commandLine);
// A browser's helper process rather than its main process: Chromium-style "--type=" children,
// Firefox-style "-contentproc" children and Firefox's fork server.
bool isHelperProcess(const QStringList& arguments);
// The program a command line runs, as a file name: the script's for a browser written in Python
// (qutebrowser runs as "python3 /usr/bin/qutebrowser").
QString programName(const QStringList& arguments);
// The main process of the browser `processIdentifier` belongs to: itself, or its parent when it
// is one of the browser's helper processes. None when the process is gone.
std::optional<qint64> mainProcess(const QString& procRoot, qint64 processIdentifier);
// The profile folder the command line names (Chromium's --user-data-dir, Firefox's -profile);
// empty for the browser's own default.
QString profileFolder(const QStringList& arguments);
} // namespace BrowserInstance
