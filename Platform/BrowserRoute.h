#pragma once

#include "Platform/Workspace.h"

// One way Tarnwall reaches a running browser to block in it. A browser that no route reaches
// shows every site, so the agent asks each route about each running browser.
class BrowserRoute
{
public:
    virtual ~BrowserRoute() = default;
    // Whether this route reaches the browser whose main process this is.
    virtual bool reaches(const RunningApplication& browser) = 0;
};
