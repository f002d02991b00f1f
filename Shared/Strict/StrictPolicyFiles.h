#pragma once

#include <QtGlobal>

// The files the strict-mode service writes the browsers' policies into, as the agent reads them
// back to tell which running browsers came under them.
namespace StrictPolicyFiles {
// The service's own file in each Chromium-family managed-policy folder.
inline constexpr char kChromiumFileName[] = "tarnwall-strict.json";
// Firefox's policies file is read back up to this size: far beyond what the service writes.
inline constexpr qint64 kMaximumFirefoxFileBytes = 8 << 20;
} // namespace StrictPolicyFiles
