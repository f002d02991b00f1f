#pragma once

#include "Platform/AccessibilityTree.h"
#include "Platform/NavigationInterceptor.h"
#include "Platform/ScriptHost.h"
#include "Platform/Workspace.h"

#include <memory>

// The platform services the blocking engine works through.
struct BlockerPlatform
{
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<AccessibilityTree> accessibility;
    std::shared_ptr<ScriptHost> scriptHost;
    // Absent where the browsers cannot hold a navigation; the poll loop then works alone.
    std::shared_ptr<NavigationInterceptor> navigation = nullptr;
};
