#pragma once

#include "Shared/BlockedSite.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The Chromium family's managed policy: one file of Tarnwall's own in each browser's folder,
// which the browsers watch and apply while they run.
namespace ChromiumPolicy {
// The browsers accept at most this many URLBlocklist entries; the rest is left to the extension.
inline constexpr qsizetype kMaximumEntries = 1000;

// Chromium, Google Chrome, Brave, Microsoft Edge and Ubuntu's Chromium, from the root.
QStringList folders();
QString fileName();

// The policy's own filter form: "host" blocks the host and its subdomains, ".host" the host alone.
QString filterEntry(const BlockedSite& site);

// URLBlocklist with the first kMaximumEntries sites, and private windows, guest windows and
// new profiles switched off.
QByteArray document(const QList<BlockedSite>& sites);
} // namespace ChromiumPolicy
