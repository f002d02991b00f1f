#pragma once

#include "Platform/BrowserRoute.h"
#include "Platform/linux/DevToolsEndpointLocator.h"

// The debugging-port route: a browser is reached when it answers the DevTools protocol where
// its main process says it does (its DevToolsActivePort file or --remote-debugging-port) and
// that port accepts a connection on loopback.
class DevToolsRoute : public BrowserRoute
{
public:
    explicit DevToolsRoute(DevToolsEndpointLocator locator = DevToolsEndpointLocator());

    bool reaches(const RunningApplication& browser) override;

private:
    DevToolsEndpointLocator m_locator;
};
