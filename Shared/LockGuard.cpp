#include "LockGuard.h"

#include "IsoTime.h"

#include <QHash>
#include <QUuid>

#include <optional>
#include <utility>

namespace {
// Where each site of a list stands, for one pass over another list: whether a domain is listed
// (and with its subdomains), and the first entry with an id or a domain.
struct SiteIndex
{
    explicit SiteIndex(const QList<BlockedSite>& sites)
    {
        for (qsizetype position = 0; position < sites.size(); ++position)
            add(sites.at(position), position);
    }
    void add(const BlockedSite& site, qsizetype position)
    {
        withSubdomains[site.domain] = withSubdomains.value(site.domain) || site.includesSubdomains;
        if (!firstWithId.contains(site.id))
            firstWithId.insert(site.id, position);
        if (!firstWithDomain.contains(site.domain))
            firstWithDomain.insert(site.domain, position);
    }
    bool covers(const BlockedSite& guarded) const
    {
        const auto found = withSubdomains.constFind(guarded.domain);
        return found != withSubdomains.cend() && (*found || !guarded.includesSubdomains);
    }
    // The first entry with the site's id or its domain.
    std::optional<qsizetype> sameAs(const BlockedSite& site) const
    {
        std::optional<qsizetype> first;
        for (const std::optional<qsizetype> position : {find(firstWithId, site.id), find(firstWithDomain, site.domain)}) {
            if (position && (!first || *position < *first))
                first = position;
        }
        return first;
    }

    QHash<QString, bool> withSubdomains;
    QHash<QUuid, qsizetype> firstWithId;
    QHash<QString, qsizetype> firstWithDomain;

private:
    template <typename Key> static std::optional<qsizetype> find(const QHash<Key, qsizetype>& map, const Key& key)
    {
        const auto found = map.constFind(key);
        return found == map.cend() ? std::nullopt : std::optional<qsizetype>(*found);
    }
};

// Puts back each guarded site the stored list lost or narrowed, in place of the entry it
// became when there is one. Runs once a second during a lock, on lists of up to 100,000 sites:
// an unchanged list is seen at once, and a changed one in one pass.
QStringList restoreSites(const QList<BlockedSite>& guarded, QList<BlockedSite>& stored)
{
    if (guarded.constData() == stored.constData() && guarded.size() == stored.size())
        return {};
    QStringList restored;
    std::optional<SiteIndex> index(std::in_place, stored);
    for (const BlockedSite& site : guarded) {
        if (index->covers(site))
            continue;
        if (const std::optional<qsizetype> same = index->sameAs(site)) {
            const BlockedSite replaced = std::exchange(stored[*same], site);
            // An entry that only widens again keeps its place in the index; one that changes
            // its id or domain moves it, which is rare enough to index the list again.
            if (replaced.id == site.id && replaced.domain == site.domain)
                index->add(site, *same);
            else
                index.emplace(stored);
        } else {
            stored.append(site);
            index->add(site, stored.size() - 1);
        }
        restored.append(QStringLiteral("网站 ") + site.domain);
    }
    return restored;
}
// Puts back each guarded application the stored list lost.
QStringList restoreApplications(const QList<BlockedApplication>& guarded, QList<BlockedApplication>& stored)
{
    QStringList restored;
    for (const BlockedApplication& application : guarded) {
        const bool kept = std::any_of(stored.cbegin(), stored.cend(), [&application](const BlockedApplication& entry) {
            return entry.desktopFileID == application.desktopFileID;
        });
        if (kept)
            continue;
        stored.append(application);
        restored.append(QStringLiteral("应用 ") + application.name);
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
    if (holdsSites) {
        restored.append(restoreSites(record.guarded.sites, stored.sites));
        restored.append(restoreApplications(record.guarded.applications, stored.applications));
    }
    if (!restored.isEmpty())
        changed.updatedAt = now;
    return restored;
}
