#pragma once

#include "Platform/linux/DevToolsEndpoint.h"
#include "Shared/Result.h"

#include <QByteArray>
#include <QStringView>

// The DevToolsActivePort file a Chromium-family browser writes into its user-data folder when
// it was asked to pick its own debugging port: the port on the first line, the browser's
// WebSocket path on the second.
namespace DevToolsActivePort {
inline constexpr qsizetype kMaxFileSize = 4096;

Result<DevToolsEndpoint> parse(const QByteArray& contents);
// "/devtools/browser/" and an identifier of letters, digits, "-", "." and "_": the path goes
// into a request line, so nothing else is accepted.
bool isBrowserPath(QStringView path);
} // namespace DevToolsActivePort
