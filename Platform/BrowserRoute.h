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
    // Whether the browser has to start again to come under what this route holds in force: a
    // browser that reads it only when it starts, started before it was written. Such a browser
    // counts as unreached whatever the other routes say.
    virtual bool needsRestart(const RunningApplication& /*browser*/) { return false; }
};
