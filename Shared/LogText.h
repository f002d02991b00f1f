#pragma once

#include <QString>
#include <QStringView>

// Values put into log and diagnostic lines come from files, browsers and users. Control
// characters in them are escaped, so that no value can end a line or forge another one.
namespace LogText {
// Line feed, carriage return and tab as \n, \r, \t; other C0 and C1 controls, DEL and the
// Unicode line and paragraph separators as \xHH or \uHHHH. Text without them is returned as is.
QString escaped(const QString& text);
// Installs a message handler that escapes every Qt log message before the previous handler
// (by default standard error) writes it. Called once at each program's start.
void escapeLogMessages();
} // namespace LogText
