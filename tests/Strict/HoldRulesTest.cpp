/*
 * Tests HoldRules, which keeps per-user strict holds in a StrictState. hold starts or extends a
 * named hold, release sets its end for after a delay recorded when the hold began, expire drops
 * holds whose end or release has been reached, and followClocks moves ends when the wall clock
 * jumps. Each table row starts from a state that allows only kUser, runs its steps and compares
 * the first refusal and a one-line description of the holds left. sitesInForce is checked on its
 * own.
 */
#include "TarnwallStrict/HoldRules.h"
#include "TestInstants.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
const QDateTime kStart = utc("2026-03-02T09:00:00Z");
// Holds are keyed by user id as well as by name; kOther is refused unless a case allows it.
constexpr quint32 kUser = 1000;
constexpr quint32 kOther = 1001;

BlockedSite site(const char* domain, bool subdomains = true)
{
    return BlockedSite{{}, QString::fromLatin1(domain), subdomains, {}};
}

// Every request is named lock and ends the given number of seconds after kStart; delaySeconds is
// the wait between asking for a release and the release falling due.
HoldRules::Request lockFor(qint64 seconds, QList<BlockedSite> sites, qint64 delaySeconds = 600)
{
    return {QStringLiteral("lock"), std::move(sites), kStart.addSecs(seconds), delaySeconds};
}

// Wall time is kStart plus wallSeconds, while the boot clock counts milliseconds from an offset of
// one million, so a case can make the two readings diverge by a chosen amount; a different boot id
// marks a reboot.
ClockReading reading(qint64 wallSeconds, qint64 bootSeconds, const char* boot = "boot-1")
{
    return {kStart.addSecs(wallSeconds), 1'000'000 + bootSeconds * 1000, QString::fromLatin1(boot)};
}

// The holds as one line: "uid key end(+s) release(+s|none) sites", seconds from the start.
QString describe(const StrictState& state)
{
    QStringList holds;
    for (const StrictHold& hold : state.holds) {
        QStringList sites;
        for (const BlockedSite& entry : hold.sites)
            sites.append((entry.includesSubdomains ? QString() : QStringLiteral("=")) + entry.domain);
        const auto offset = [](const OptionalInstant& instant) {
            return instant ? QStringLiteral("+%1").arg(kStart.secsTo(*instant)) : QStringLiteral("none");
        };
        holds.append(QStringLiteral("%1 %2 end%3 release:%4 %5")
                         .arg(hold.uid)
                         .arg(hold.key, offset(hold.activation.lockedUntil), offset(hold.activation.pendingUnlockUntil),
                              sites.join(u',')));
    }
    return holds.join(QStringLiteral(" | "));
}

struct Case
{
    const char* name;
    // Acts on a state that allows kUser; returns the first refusal met ("" when none).
    std::function<QString(StrictState&)> steps;
    const char* expectedHolds;
    const char* expectedRefusal;
};

// Turns a result into its refusal text, empty on success, to compare with expectedRefusal.
QString refusal(const Result<void>& result)
{
    return result ? QString() : result.error();
}

const Case kCases[] = {
    {"a hold begins with its sites and end",
     [](StrictState& s) { return refusal(HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart)); },
     "1000 lock end+3600 release:none a.com", ""},
    {"extending moves the end later",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart);
         return refusal(HoldRules::hold(s, kUser, lockFor(7200, {site("a.com")}), kStart.addSecs(60)));
     },
     "1000 lock end+7200 release:none a.com", ""},
    {"a shorter hold never ends it early and never drops a site",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(7200, {site("a.com"), site("b.com")}), kStart);
         // Both the empty site list and the 600-second end are ignored: the end stays at 7200 and
         // both sites are kept.
         return refusal(HoldRules::hold(s, kUser, lockFor(600, {}), kStart.addSecs(60)));
     },
     "1000 lock end+7200 release:none a.com,b.com", ""},
    {"a site added joins, a narrower one never narrows, a wider one widens",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com"), site("b.com", false)}), kStart);
         // Sites merge by domain: an exact-only entry for a site held with subdomains keeps the
         // subdomains, a subdomain entry widens an exact-only site, and a new site is appended.
         return refusal(HoldRules::hold(s, kUser, lockFor(3600, {site("a.com", false), site("b.com"), site("c.com")}),
                                        kStart.addSecs(1)));
     },
     "1000 lock end+3600 release:none a.com,b.com,c.com", ""},
    {"a release falls due after the delay recorded when the hold began",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}, 600), kStart);
         // A later hold cannot shorten the recorded delay.
         (void)HoldRules::hold(s, kUser, lockFor(3600, {}, 0), kStart.addSecs(10));
         // The release is asked for at +100 and falls due 600 seconds later, at +700, by the delay
         // recorded at +0.
         return refusal(HoldRules::release(s, kUser, QStringLiteral("lock"), kStart.addSecs(100)));
     },
     "1000 lock end+3600 release:+700 a.com", ""},
    {"the hold is still there just before its release and gone at it",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}, 600), kStart);
         (void)HoldRules::release(s, kUser, QStringLiteral("lock"), kStart);
         HoldRules::expire(s, kStart.addSecs(599));
         // expire returns true when it removes a hold; the hold must survive +599 and be gone at
         // +600, leaving nothing to describe.
         return s.holds.size() == 1 && HoldRules::expire(s, kStart.addSecs(600)) ? QString() : QStringLiteral("wrong");
     },
     "", ""},
    {"asking again never moves the release later",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}, 600), kStart);
         (void)HoldRules::release(s, kUser, QStringLiteral("lock"), kStart);
         // The first release falls due at +600; asking again at +300 would give +900, so the
         // earlier time is kept.
         return refusal(HoldRules::release(s, kUser, QStringLiteral("lock"), kStart.addSecs(300)));
     },
     "1000 lock end+3600 release:+600 a.com", ""},
    {"a release never comes later than the hold's own end",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(300, {site("a.com")}, 600), kStart);
         // The delay would put the release at +600, past the hold's end at +300, so the release is
         // set to the end.
         return refusal(HoldRules::release(s, kUser, QStringLiteral("lock"), kStart));
     },
     "1000 lock end+300 release:+300 a.com", ""},
    {"extending withdraws a requested release",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}, 600), kStart);
         (void)HoldRules::release(s, kUser, QStringLiteral("lock"), kStart);
         // Extending to +5400 clears the pending release, which then shows as none.
         return refusal(HoldRules::hold(s, kUser, lockFor(5400, {}), kStart.addSecs(10)));
     },
     "1000 lock end+5400 release:none a.com", ""},
    {"the hold ends at its end",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart);
         HoldRules::expire(s, kStart.addSecs(3599));
         const bool kept = s.holds.size() == 1;
         HoldRules::expire(s, kStart.addSecs(3600));
         return kept ? QString() : QStringLiteral("ended early");
     },
     "", ""},
    {"the clock moved forward moves the end with it",
     [](StrictState& s) {
         // The first reading sets the reference that later readings are compared with.
         HoldRules::followClocks(s, reading(0, 0));
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart);
         // Ten seconds later the wall clock reads two hours on.
         HoldRules::followClocks(s, reading(7210, 10));
         // The wall clock moved 7210 seconds while the boot clock moved 10, a jump of 7200, so the
         // end moves from +3600 to +10800 and the expire at +7210 keeps the hold.
         HoldRules::expire(s, kStart.addSecs(7210));
         return QString();
     },
     "1000 lock end+10800 release:none a.com", ""},
    {"the clock moved back leaves the end where it is",
     [](StrictState& s) {
         HoldRules::followClocks(s, reading(0, 0));
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart);
         // Against the boot clock this is a backward jump of 610 seconds, and the end stays at
         // +3600.
         HoldRules::followClocks(s, reading(-600, 10));
         return QString();
     },
     "1000 lock end+3600 release:none a.com", ""},
    {"a jump across a reboot cannot be told and only takes the new reference",
     [](StrictState& s) {
         HoldRules::followClocks(s, reading(0, 0));
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart);
         // The new boot id makes the two boot readings incomparable, so the end stays and only the
         // stored reference changes.
         HoldRules::followClocks(s, reading(600, 5, "boot-2"));
         return s.reference.bootId == QStringLiteral("boot-2") ? QString() : QStringLiteral("kept old reference");
     },
     "1000 lock end+3600 release:none a.com", ""},
    {"a schedule window is held to its end, and switching it off releases it after the delay",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, {QStringLiteral("schedule:w1"), {site("a.com")}, kStart.addSecs(5400), 900},
                               kStart);
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("b.com")}), kStart);
         // Hold names are separate: releasing the schedule hold at +60 falls due at +960 by its
         // own 900-second delay, and the lock hold is untouched.
         return refusal(HoldRules::release(s, kUser, QStringLiteral("schedule:w1"), kStart.addSecs(60)));
     },
     "1000 schedule:w1 end+5400 release:+960 a.com | 1000 lock end+3600 release:none b.com", ""},
    {"a user not allowed is refused",
     [](StrictState& s) { return refusal(HoldRules::hold(s, kOther, lockFor(3600, {site("a.com")}), kStart)); },
     "", "此用户未获准使用严格模式"},
    {"one user's release does not touch another's hold of the same name",
     [](StrictState& s) {
         // kOther holds the name kUser then releases; kUser has no such hold, so the release
         // neither fails nor touches kOther's hold.
         HoldRules::allow(s, kOther);
         (void)HoldRules::hold(s, kOther, lockFor(3600, {site("a.com")}), kStart);
         return refusal(HoldRules::release(s, kUser, QStringLiteral("lock"), kStart));
     },
     "1001 lock end+3600 release:none a.com", ""},
    {"an end already past is refused",
     [](StrictState& s) { return refusal(HoldRules::hold(s, kUser, lockFor(0, {site("a.com")}), kStart)); },
     "", "保持的结束时间已过"},
    {"an end beyond the longest lock is refused",
     [](StrictState& s) { return refusal(HoldRules::hold(s, kUser, lockFor(48 * 3600 + 60, {}), kStart)); },
     "", "保持的结束时间超过 48 小时"},
    {"a cancel delay beyond the longest is clamped",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(4 * 3600, {site("a.com")}, 99999), kStart);
         // The 99999-second delay is clamped to 7200, so the release falls due at +7200, before
         // the hold's end at +14400.
         return refusal(HoldRules::release(s, kUser, QStringLiteral("lock"), kStart));
     },
     "1000 lock end+14400 release:+7200 a.com", ""},
    {"denying a user whose hold runs is refused",
     [](StrictState& s) {
         (void)HoldRules::hold(s, kUser, lockFor(3600, {site("a.com")}), kStart);
         // deny is refused while the user has a running hold, and that hold stays as it was.
         return refusal(HoldRules::deny(s, kUser, kStart));
     },
     "1000 lock end+3600 release:none a.com", "此用户的严格模式正在保持锁定，结束前不能关闭"},
};

TEST(HoldRulesTest, TableOfHoldRules)
{
    for (const Case& row : kCases) {
        SCOPED_TRACE(row.name);
        StrictState state;
        // Only kUser is allowed here, so any case that uses kOther must allow it itself.
        HoldRules::allow(state, kUser);
        EXPECT_EQ(row.steps(state), QString::fromUtf8(row.expectedRefusal));
        EXPECT_EQ(describe(state), QString::fromUtf8(row.expectedHolds));
    }
}

TEST(HoldRulesTest, SitesInForceAreTheWidestUnionOfAllHolds)
{
    StrictState state;
    HoldRules::allow(state, kUser);
    HoldRules::allow(state, kOther);
    // The site both users hold is exact-only for kUser and includes subdomains for kOther, so the
    // union keeps the wider form; sites come in first-seen order, and the site only kOther holds
    // stays exact-only.
    ASSERT_TRUE(HoldRules::hold(state, kUser, lockFor(3600, {site("b.com", false), site("a.com")}), kStart));
    ASSERT_TRUE(HoldRules::hold(state, kOther, lockFor(3600, {site("b.com"), site("c.com", false)}), kStart));
    const QList<BlockedSite> sites = HoldRules::sitesInForce(state);
    ASSERT_EQ(sites.size(), 3);
    EXPECT_EQ(sites[0].domain, QStringLiteral("a.com"));
    EXPECT_EQ(sites[1].domain, QStringLiteral("b.com"));
    EXPECT_TRUE(sites[1].includesSubdomains);
    EXPECT_FALSE(sites[2].includesSubdomains);
}
} // namespace
