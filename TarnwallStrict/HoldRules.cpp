/*
 * Applies the strict-mode service's rules to `StrictState`: who may hold, starting and tightening
 * holds, release requests, expiry, following wall-clock jumps, and the merged site list that
 * policies are built from. Holds are found by the pair of uid and key, and sites are merged by
 * domain so that each domain appears once. Every function edits the state passed in and returns
 * whether, or why not, it changed.
 */
#include "HoldRules.h"

#include "Shared/ActivationRules.h"
#include "Shared/CodePointOrder.h"
#include "Shared/LockGuard.h"

#include <QHash>

#include <algorithm>

namespace {
// The returned pointer points into `state.holds` and stays valid only until that list is modified.
StrictHold* findHold(StrictState& state, quint32 uid, const QString& key)
{
    const auto found = std::find_if(state.holds.begin(), state.holds.end(), [&](const StrictHold& hold) {
        return hold.uid == uid && hold.key == key;
    });
    return found == state.holds.end() ? nullptr : &*found;
}

// Adds the sites the hold lacks and widens those it has narrower; never removes one.
void mergeSites(QList<BlockedSite>& held, const QList<BlockedSite>& added)
{
    QHash<QString, qsizetype> index;
    index.reserve(held.size() + added.size());
    for (qsizetype i = 0; i < held.size(); ++i)
        index.insert(held[i].domain, i);
    for (const BlockedSite& site : added) {
        const auto same = index.constFind(site.domain);
        if (same == index.cend()) {
            index.insert(site.domain, held.size());
            held.append(site);
        } else {
            BlockedSite& entry = held[*same];
            entry.includesSubdomains = entry.includesSubdomains || site.includesSubdomains;
        }
    }
}
} // namespace

bool HoldRules::isAllowed(const StrictState& state, quint32 uid)
{
    return state.allowedUsers.contains(uid);
}

// Checks run in this order: user allowed, end valid and in the future, end no later than now plus
// the longest lock plus `LockGuard`'s tolerance, then the number of sites in the request. Each
// check has its own failure text.
Result<void> HoldRules::hold(StrictState& state, quint32 uid, const Request& request, const QDateTime& now)
{
    if (!isAllowed(state, uid))
        return Result<void>::failure(QStringLiteral("此用户未获准使用严格模式"));
    if (!request.end.isValid() || request.end <= now)
        return Result<void>::failure(QStringLiteral("保持的结束时间已过"));
    const QDateTime latest =
        now.addMSecs(ActivationRules::kMaximumLockMs).addSecs(LockGuard::kToleranceSeconds);
    if (request.end > latest)
        return Result<void>::failure(QStringLiteral("保持的结束时间超过 48 小时"));
    if (request.sites.size() > kMaximumSitesPerHold)
        return Result<void>::failure(QStringLiteral("网站过多"));

    // The merge works on a copy, so a merge that would exceed `kMaximumSitesPerHold` leaves the
    // existing hold untouched.
    if (StrictHold* existing = findHold(state, uid, request.key)) {
        QList<BlockedSite> sites = existing->sites;
        mergeSites(sites, request.sites);
        if (sites.size() > kMaximumSitesPerHold)
            return Result<void>::failure(QStringLiteral("网站过多"));
        existing->sites = std::move(sites);
        // Only a later end replaces the recorded one and clears a pending release; an earlier
        // requested end is ignored. `lockedUntil` is always set for stored holds, because new
        // holds get it below.
        if (*existing->activation.lockedUntil < request.end) {
            existing->activation.lockedUntil = request.end;
            existing->activation.pendingUnlockUntil.reset();
        }
        existing->activation.updatedAt = now;
        return {};
    }

    // A new key is refused once the user already has `kMaximumHoldsPerUser` holds; adding to an
    // existing key is not limited by this count.
    const qsizetype held = std::count_if(state.holds.cbegin(), state.holds.cend(),
                                         [uid](const StrictHold& hold) { return hold.uid == uid; });
    if (held >= kMaximumHoldsPerUser)
        return Result<void>::failure(QStringLiteral("保持过多"));
    StrictHold hold;
    hold.uid = uid;
    hold.key = request.key;
    mergeSites(hold.sites, request.sites);
    // The cancel delay is clamped to between 0 and the maximum cancel delay converted to seconds;
    // for example, a negative request becomes 0. This value fixes the release wait for the whole
    // life of the hold.
    hold.cancelDelaySeconds = std::clamp<qint64>(request.cancelDelaySeconds, 0,
                                                 qint64(ActivationRules::kMaximumCancelDelayHours * 3600));
    hold.activation = ActivationRules::startLock(ActivationState{}, 1, now);
    // The end computed by `startLock` is replaced with the requested end, which was already
    // checked against the limit above.
    hold.activation.lockedUntil = request.end;
    state.holds.append(std::move(hold));
    return {};
}

// An unknown key succeeds without change. Otherwise `requestStop` is given the recorded delay in
// hours, for example 1800 s gives 0.5.
Result<void> HoldRules::release(StrictState& state, quint32 uid, const QString& key, const QDateTime& now)
{
    StrictHold* hold = findHold(state, uid, key);
    if (!hold)
        return {};
    const OptionalInstant asked = hold->activation.pendingUnlockUntil;
    hold->activation = ActivationRules::requestStop(hold->activation, double(hold->cancelDelaySeconds) / 3600,
                                                    true, now);
    // If an earlier request had already set an earlier release time, that time is kept, so
    // repeating the request never moves the release later.
    if (asked && *asked < *hold->activation.pendingUnlockUntil)
        hold->activation.pendingUnlockUntil = asked;
    return {};
}

// A hold is dropped as soon as `LockGuard` no longer considers its lock in force at `now`. The
// result is true when at least one hold was removed.
bool HoldRules::expire(StrictState& state, const QDateTime& now)
{
    return state.holds.removeIf([&now](const StrictHold& hold) {
        return !LockGuard::isLockInForce(hold.activation, now);
    }) > 0;
}

// Readings are compared only within the same boot and with a valid stored wall time. If they are
// comparable but `ClockJump::between` gives no answer, nothing changes and the result is false.
// Only a forward jump shifts the holds. A backward jump, no jump, or a new boot just replaces the
// reference and reports a change.
bool HoldRules::followClocks(StrictState& state, const ClockReading& reading)
{
    const bool comparable = !state.reference.bootId.isEmpty() && state.reference.bootId == reading.bootId &&
                            state.reference.wall.isValid();
    const std::optional<qint64> jump = comparable ? ClockJump::between(state.reference, reading) : std::nullopt;
    if (comparable && !jump)
        return false;
    if (jump && *jump > 0) {
        for (StrictHold& hold : state.holds)
            ClockJump::shiftForward(hold.activation, state.reference.wall, *jump);
    }
    state.reference = reading;
    return true;
}

// Merging goes through `mergeSites`, so a domain held narrowly by one hold and widely by another
// comes out wide. Sorting makes the result independent of hold order.
QList<BlockedSite> HoldRules::sitesInForce(const StrictState& state)
{
    QList<BlockedSite> sites;
    for (const StrictHold& hold : state.holds)
        mergeSites(sites, hold.sites);
    std::sort(sites.begin(), sites.end(), [](const BlockedSite& a, const BlockedSite& b) {
        return CodePointOrder::less(a.domain, b.domain);
    });
    return sites;
}

// Allowing a user who is already allowed changes nothing, so each uid appears at most once.
void HoldRules::allow(StrictState& state, quint32 uid)
{
    if (!state.allowedUsers.contains(uid))
        state.allowedUsers.append(uid);
}

// Only holds still in force at `now` block denial. A hold whose end has passed but which `expire`
// has not yet removed does not.
Result<void> HoldRules::deny(StrictState& state, quint32 uid, const QDateTime& now)
{
    const bool holding = std::any_of(state.holds.cbegin(), state.holds.cend(), [&](const StrictHold& hold) {
        return hold.uid == uid && LockGuard::isLockInForce(hold.activation, now);
    });
    if (holding)
        return Result<void>::failure(QStringLiteral("此用户的严格模式正在保持锁定，结束前不能关闭"));
    state.allowedUsers.removeAll(uid);
    return {};
}
