/*
 * Feeds StrictModeLink a sequence of snapshots, wall instants and millisecond readings, against a
 * fake exchange that records each request the service accepts as a short word. Each test compares
 * the recorded list with what the link should send. That is a status query first, then holds when
 * a lock or window begins, lengthens or gains sites, and releases when an unlock is requested or a
 * window is switched off.
 */
#include "TarnwallAgent/StrictModeLink.h"
#include "TestInstants.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
using Request = StrictProtocol::Request;
const QDateTime kStart = utc("2026-03-02T09:00:00Z");

// A service that answers as told and records what the agent sent, one word per request.
struct FakeService
{
    // When false every request fails as NotFound and nothing is recorded.
    bool running = true;
    // Reported in the status answer; when false every hold fails and is not recorded.
    bool allowed = true;
    QStringList sent;

    // A status request returns a status, while hold and release return none. Only requests that
    // succeed are recorded.
    StrictModeLink::Exchange exchange()
    {
        return [this](const Request& request) -> Result<std::optional<StrictProtocol::Status>> {
            if (!running)
                return Result<std::optional<StrictProtocol::Status>>::failure(QStringLiteral("未运行"), FailureKind::NotFound);
            switch (request.type) {
            case Request::Type::Status: {
                sent.append(QStringLiteral("status"));
                StrictProtocol::Status status;
                status.allowed = allowed;
                return std::optional<StrictProtocol::Status>(status);
            }
            case Request::Type::Hold: {
                if (!allowed)
                    return Result<std::optional<StrictProtocol::Status>>::failure(QStringLiteral("未获准"));
                QStringList domains;
                for (const BlockedSite& site : request.sites)
                    domains.append(site.domain);
                // Only the key's text before its first '-' is kept, such as lock or
                // schedule:11111111, and the end is written as seconds after kStart.
                sent.append(QStringLiteral("hold %1 +%2 %3 delay%4")
                                .arg(request.key.section(u'-', 0, 0))
                                .arg(kStart.secsTo(request.end))
                                .arg(domains.join(u','))
                                .arg(request.cancelDelaySeconds));
                break;
            }
            case Request::Type::Release:
                sent.append(QStringLiteral("release ") + request.key.section(u'-', 0, 0));
                break;
            default:
                break;
            }
            return std::optional<StrictProtocol::Status>();
        };
    }
};

BlockedSite site(const char* domain)
{
    return BlockedSite{QUuid::createUuid(), QString::fromLatin1(domain), true, kStart};
}

// A duration lock ending the given number of seconds after kStart, on the given sites.
BlockConfigurationSnapshot lockedUntil(qint64 seconds, QList<BlockedSite> sites)
{
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = std::move(sites);
    snapshot.activation.isEnabled = true;
    snapshot.activation.lockedUntil = kStart.addSecs(seconds);
    return snapshot;
}

const Calendar kUtc{QTimeZone::utc()};

TEST(StrictModeLinkTest, HandsOverTheLockItsExtensionsNewSitesAndTheRequestedUnlock)
{
    FakeService service;
    StrictModeLink link(service.exchange());
    BlockConfigurationSnapshot snapshot = lockedUntil(3600, {site("a.test")});
    // The 600 is sent as each hold's cancel delay, and the last argument is the millisecond
    // reading.
    link.update(snapshot, kStart, kUtc, 600, 0);
    link.update(snapshot, kStart.addSecs(1), kUtc, 600, 1000);  // nothing new: nothing sent
    snapshot.activation.lockedUntil = kStart.addSecs(7200);
    link.update(snapshot, kStart.addSecs(2), kUtc, 600, 2000);
    // A new site re-sends the hold with both domains and the same end.
    snapshot.sites.append(site("b.test"));
    link.update(snapshot, kStart.addSecs(3), kUtc, 600, 3000);
    // Setting a pending unlock makes the link release the lock once.
    snapshot.activation.pendingUnlockUntil = kStart.addSecs(604);
    link.update(snapshot, kStart.addSecs(4), kUtc, 600, 4000);
    link.update(snapshot, kStart.addSecs(5), kUtc, 600, 5000);  // asked once
    // The user takes the unlock back by extending: held again.
    snapshot.activation.pendingUnlockUntil.reset();
    snapshot.activation.lockedUntil = kStart.addSecs(9000);
    link.update(snapshot, kStart.addSecs(6), kUtc, 600, 6000);
    EXPECT_EQ(service.sent, (QStringList{
                                QStringLiteral("status"),
                                QStringLiteral("hold lock +3600 a.test delay600"),
                                QStringLiteral("hold lock +7200 a.test delay600"),
                                QStringLiteral("hold lock +7200 a.test,b.test delay600"),
                                QStringLiteral("release lock"),
                                QStringLiteral("hold lock +9000 a.test,b.test delay600"),
                            }));
}

// At 09:00 UTC inside an 08:00–12:00 window, the hold ends at 12:00, 10800 s after kStart. Its key
// carries the window's ID up to the first '-'.
TEST(StrictModeLinkTest, HoldsAScheduleWindowToItsEndAndReleasesItWhenSwitchedOff)
{
    FakeService service;
    StrictModeLink link(service.exchange());
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {site("a.test")};
    ScheduleWindow window;
    window.id = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    window.startMinuteOfDay = 8 * 60;
    window.endMinuteOfDay = 12 * 60;
    window.weekdays = WeekdaySet::all();
    snapshot.schedules = {window};
    link.update(snapshot, kStart, kUtc, 300, 0);
    // Switching the window off releases it, although its end is still ahead.
    snapshot.schedules[0].isEnabled = false;
    link.update(snapshot, kStart.addSecs(60), kUtc, 300, 1000);
    EXPECT_EQ(service.sent, (QStringList{
                                QStringLiteral("status"),
                                QStringLiteral("hold schedule:11111111 +10800 a.test delay300"),
                                QStringLiteral("release schedule:11111111"),
                            }));
}

// A status query is repeated only once kStatusIntervalMs has passed on the millisecond reading. At
// 0 the service is down, so nothing is recorded, and at 1000 ms nothing is sent. At the interval
// the service answers but refuses the user. At interval + 1000 ms nothing is sent, and at twice
// the interval status and the hold both go through.
TEST(StrictModeLinkTest, WithoutTheServiceOrPermissionItAsksAgainLaterAndThenHolds)
{
    FakeService service;
    service.running = false;
    StrictModeLink link(service.exchange());
    const BlockConfigurationSnapshot snapshot = lockedUntil(3600, {site("a.test")});
    link.update(snapshot, kStart, kUtc, 0, 0);
    service.running = true;
    service.allowed = false;
    link.update(snapshot, kStart.addSecs(1), kUtc, 0, 1000);  // still waiting
    link.update(snapshot, kStart.addSecs(30), kUtc, 0, StrictModeLink::kStatusIntervalMs);
    service.allowed = true;  // an administrator allows the user
    link.update(snapshot, kStart.addSecs(31), kUtc, 0, StrictModeLink::kStatusIntervalMs + 1000);
    link.update(snapshot, kStart.addSecs(60), kUtc, 0, 2 * StrictModeLink::kStatusIntervalMs);
    EXPECT_EQ(service.sent, (QStringList{
                                QStringLiteral("status"),
                                QStringLiteral("status"),
                                QStringLiteral("hold lock +3600 a.test delay0"),
                            }));
}
} // namespace
