#pragma once

#include "Engine/AccessibilityBlocker.h"
#include "Engine/EngineLogging.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SimulatedDesktop.h"

#include <QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

inline BlockedSite site(const char* domain, bool includesSubdomains = true)
{
    return BlockedSite{QUuid::createUuid(), QString::fromUtf8(domain), includesSubdomains, {}};
}

// Events as one line each, so that whole sequences compare at a glance.
inline std::string describe(const AccessibilityBlockerEvent& event)
{
    switch (event.kind) {
    case AccessibilityBlockerEvent::Kind::Debug:
        return "debug: " + event.message.toStdString();
    case AccessibilityBlockerEvent::Kind::Blocked:
        return "blocked: " + event.url.toStdString() + " | " + event.hostname.toStdString() + " | " +
               event.matchedDomain.toStdString();
    case AccessibilityBlockerEvent::Kind::PermissionMissing:
        return "permissionMissing";
    }
    return {};
}

// A blocker on a simulated desktop, driven one tick at a time: the closures are installed and
// the loop is stopped again, so nothing runs unless the test calls tick().
struct BlockerHarness
{
    BlockerHarness() : blocker(desktop.blockerPlatform())
    {
        blocker.start([this] { return rules; },
                      [this](const AccessibilityBlockerEvent& event) { events.append(event); });
        blocker.stop();
    }

    // The events of one tick.
    std::vector<std::string> tick()
    {
        events.clear();
        blocker.tick();
        std::vector<std::string> described;
        for (const AccessibilityBlockerEvent& event : std::as_const(events))
            described.push_back(describe(event));
        return described;
    }

    // The events of one tick without the rules-summary report, which the first tick with
    // rules always makes.
    std::vector<std::string> decisions()
    {
        std::vector<std::string> described = tick();
        std::erase_if(described, [](const std::string& line) {
            return line.find("] active rules count=") != std::string::npos;
        });
        return described;
    }

    SimulatedDesktop desktop;
    AccessibilityBlocker blocker;
    QList<BlockedSite> rules;
    QList<AccessibilityBlockerEvent> events;
};

class BlockerFixture : public ::testing::Test
{
protected:
    BlockerHarness harness;
    SimulatedDesktop& desktop = harness.desktop;
    QList<BlockedSite>& rules = harness.rules;
    LogCapture log{lcAccessibility()};
};
