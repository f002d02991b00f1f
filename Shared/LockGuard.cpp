#include "LockGuard.h"

#include "IsoTime.h"

namespace {
bool covers(const BlockedSite& site, const BlockedSite& guarded)
{
    return site.domain == guarded.domain && (site.includesSubdomains || !guarded.includesSubdomains);
}

// Puts back each guarded site the stored list lost or narrowed, in place of the entry it
// became when there is one.
QStringList restoreSites(const QList<BlockedSite>& guarded, QList<BlockedSite>& stored)
{
    QStringList restored;
    for (const BlockedSite& site : guarded) {
        const bool kept = std::any_of(stored.cbegin(), stored.cend(),
                                      [&site](const BlockedSite& entry) { return covers(entry, site); });
        if (kept)
            continue;
        const auto same = std::find_if(stored.begin(), stored.end(), [&site](const BlockedSite& entry) {
            return entry.id == site.id || entry.domain == site.domain;
        });
        if (same != stored.end())
            *same = site;
        else
            stored.append(site);
        restored.append(QStringLiteral("网站 ") + site.domain);
    }
    return restored;
}
} // namespace

bool LockGuard::isLockInForce(const ActivationState& guarded, const QDateTime& now)
{
    const bool unlockDue = guarded.pendingUnlockUntil && *guarded.pendingUnlockUntil <= now;
    return guarded.lockedUntil && *guarded.lockedUntil > now && !unlockDue;
}

QStringList LockGuard::hold(const GuardRecord& record, BlockConfigurationSnapshot& stored,
                            const QDateTime& now, const Calendar& calendar)
{
    const ActivationState& held = record.guarded.activation;
    ActivationState& changed = stored.activation;
    QStringList restored;

    bool holdsSites = record.guarded.activeSchedule(now, calendar) && stored.activeSchedule(now, calendar);
    if (isLockInForce(held, now)) {
        holdsSites = true;
        if (!changed.lockedUntil || *changed.lockedUntil < *held.lockedUntil) {
            if (!changed.lockedUntil)
                changed.pendingUnlockUntil = held.pendingUnlockUntil;
            changed.lockedUntil = held.lockedUntil;
            restored.append(QStringLiteral("锁定至 ") + IsoTime::withSeconds(*held.lockedUntil));
        }
        if (!changed.isEnabled) {
            changed.isEnabled = true;
            restored.append(QStringLiteral("屏蔽开关"));
        }
        // The application asks for an unlock no sooner than the wait, or the lock's end.
        const QDateTime earliestUnlock =
            std::min(now.addSecs(record.unlockDelaySeconds - kToleranceSeconds), *changed.lockedUntil);
        if (changed.pendingUnlockUntil != held.pendingUnlockUntil && changed.pendingUnlockUntil &&
            *changed.pendingUnlockUntil < earliestUnlock) {
            changed.pendingUnlockUntil = held.pendingUnlockUntil;
            restored.append(QStringLiteral("取消锁定的等待"));
        }
        const QDateTime latestPause = now.addSecs(kPauseMinutes * 60 + kToleranceSeconds);
        if (changed.pausedUntil != held.pausedUntil && changed.pausedUntil &&
            *changed.pausedUntil > latestPause) {
            changed.pausedUntil = held.pausedUntil;
            restored.append(QStringLiteral("暂停时间"));
        }
    }
    if (holdsSites)
        restored.append(restoreSites(record.guarded.sites, stored.sites));
    if (!restored.isEmpty())
        changed.updatedAt = now;
    return restored;
}
