#pragma once

#include "Browsers/BrowserState.h"
#include "Shared/Result.h"

#include <QList>

#include <functional>

// What the settings sheet's browsers section asks of this computer: each supported browser's
// state, and connecting one for this user. Tests pass their own.
struct BrowserConnections
{
    std::function<QList<BrowserState>()> read;
    std::function<Result<void>(const SupportedBrowser&)> connect;

    // The real browsers, the user's configuration folder and the files beside the application.
    static BrowserConnections system();
};
