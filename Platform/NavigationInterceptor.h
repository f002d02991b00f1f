#pragma once

#include "Shared/BlockedSite.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A tab sent to the block page instead of the address it was about to load (or had loaded).
struct NavigationBlock
{
    QString url;           // the address that was judged
    QString hostname;      // the host taken from it
    QString matchedDomain; // the domain of the rule that matched
    QString blockPageURL;  // what the tab shows instead
};

// A browser interface that can hold a tab's navigation until it is judged, so a blocked page is
// never requested. The engine owns the decision; the implementation only asks it and carries it
// out. Everything is called on the engine's thread.
class NavigationInterceptor
{
public:
    struct Handlers
    {
        // Asked for each held navigation and each committed address: the block, or nothing to
        // let it through. Must return quickly and must not wait.
        std::function<std::optional<NavigationBlock>(const QString& url)> decide;
        // Told once a tab (or a frame) was sent to the block page.
        std::function<void(const NavigationBlock& block)> blocked;
    };

    virtual ~NavigationInterceptor() = default;

    virtual void setHandlers(Handlers handlers) = 0;
    // The rules in force. Navigations to other hosts may pass without being asked about; an
    // empty list holds nothing.
    virtual void setWatchedSites(const QList<BlockedSite>& sites) = 0;
};
