#pragma once

#include "Browsers/BrowserState.h"
#include "Shared/Result.h"

#include <QList>
#include <QStringList>

#include <functional>

// What the settings sheet's browsers section asks of this computer: each supported browser's
// state, connecting one for this user, and preparing Firefox ESR's system part. Tests pass their own.
struct BrowserConnections
{
    std::function<QList<BrowserState>()> read;
    std::function<Result<void>(const SupportedBrowser&)> connect;
    // Firefox ESR's system part (FirefoxSystemSetup): writes what it needs into the given folder
    // and returns the administrator command that copies it into place.
    std::function<Result<QStringList>(const QString& stagingFolder)> prepareFirefox;
};
