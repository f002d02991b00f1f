#pragma once

#include "SupportedBrowser.h"

#include <QList>

// The supported browsers, as each one's Linux packages install them.
namespace BrowserCatalog {
const QList<SupportedBrowser>& all();
const SupportedBrowser* find(const QString& name);
// The browser whose main process runs this program (a file name, no folder).
const SupportedBrowser* forProcessName(const QString& processName);
} // namespace BrowserCatalog
