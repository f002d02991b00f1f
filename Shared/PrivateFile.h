#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

// Files only the user may read: folders 0700, files 0600.
namespace PrivateFile {
// Creates the folder (and its parents) when missing and restricts it to the user.
Result<void> ensureFolder(const QString& folder);
// Writes a temporary file beside the target, flushes it and renames it over the target, so
// that a reader sees either the old bytes or the new ones, never a mix.
Result<void> writeAtomically(const QString& filePath, const QByteArray& bytes);
// The whole file; an error when it cannot be read, of kind NotFound when it is not there.
Result<QByteArray> read(const QString& filePath);
// Keeps unreadable stored bytes beside the file as "<name>.corrupt-<UTC time>", once per
// distinct content, before anything may replace them.
Result<void> keepCopyAside(const QString& filePath, const QByteArray& bytes);
} // namespace PrivateFile
