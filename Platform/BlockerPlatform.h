#pragma once

#include "Platform/AccessibilityTree.h"
#include "Platform/BrowserAutomation.h"
#include "Platform/NavigationInterceptor.h"
#include "Platform/Workspace.h"

#include <memory>

// The platform services the blocking engine works through.
struct BlockerPlatform
{
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<AccessibilityTree> accessibility;
    // Reads and sets the tabs of the browsers it automates; the engine inspects only those.
    std::shared_ptr<BrowserAutomation> automation;
    // Absent where the browsers cannot hold a navigation; the poll loop then works alone.
    std::shared_ptr<NavigationInterceptor> navigation = nullptr;
};
