#pragma once

#include "SupportedBrowser.h"

#include <QList>

// The one table of browsers, as each one's Linux packages install them. Every other list of
// browsers (the engine's, the lock's watch, the settings rows, the application list's refusals)
// is derived from it.
namespace BrowserCatalog {
// The browsers Tarnwall blocks in.
const QList<SupportedBrowser>& all();
// Known browsers it has no route into.
const QList<SupportedBrowser>& unreachable();

const SupportedBrowser* find(const QString& name);
// Among both lists, by identifier.
const SupportedBrowser* forIdentifier(const QString& bundleIdentifier);
// The supported browser whose main process runs this program (a file name, no folder).
const SupportedBrowser* forProcessName(const QString& processName);
// Among both lists: the browser whose main process runs this program.
const SupportedBrowser* anyForProcessName(const QString& processName);
// Whether the identifier names a Chromium-family browser.
bool isChromiumFamily(const QString& bundleIdentifier);
} // namespace BrowserCatalog
