#pragma once

#include "PolicyRecord.h"
#include "Shared/BlockedSite.h"
#include "Shared/Result.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// Firefox's policies.json, which an administrator may already use: Tarnwall's keys
// (WebsiteFilter's blocked patterns and DisablePrivateBrowsing) are merged into the
// administrator's file and taken out again, leaving it as it was.
namespace FirefoxPolicy {
// Firefox accepts at most this many patterns in each WebsiteFilter list.
inline constexpr qsizetype kMaximumPatterns = 1000;

// The system file and the Flatpak build's files, from the root.
QString systemFile();
// Where the Flatpak's configuration extension is installed: one file per architecture and branch.
QStringList flatpakFiles(const QString& root);

// "*://host/*", and "*://*.host/*" for a site blocked with its subdomains.
QStringList blockPatterns(const QList<BlockedSite>& sites);

// The administrator's file (none: there was none) with Tarnwall's keys added; the
// administrator's own blocked patterns and exceptions stay. A failure when the file is not a
// JSON object with an object under "policies".
Result<QByteArray> merge(const std::optional<QByteArray>& original, const QList<BlockedSite>& sites);

// What the file holds once Tarnwall's keys are out again: the original bytes when nobody changed
// the file since it was written, otherwise `current` with Tarnwall's two keys set back to what
// the original had. None: the file goes (it did not exist before and nothing else is in it).
// A failure when `current` was changed into something that is not a policy file.
Result<std::optional<QByteArray>> restore(const MergedFile& file, const QByteArray& current);
} // namespace FirefoxPolicy
