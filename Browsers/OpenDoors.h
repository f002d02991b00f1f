#pragma once

#include "Browsers/BrowserState.h"

#include <QList>
#include <QStringList>

// The ways past the extension that stay open in the browsers it reaches, one line per way with
// the browsers it is open in ("无痕窗口未拦截：Chromium、Brave", "访客窗口未拦截：Chromium"), for the tray menu and the strip
// during a lock.
namespace OpenDoors {
QStringList lockLines(const QList<BrowserState>& states);
} // namespace OpenDoors
