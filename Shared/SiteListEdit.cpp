/*
 * Builds configuration edits as lambdas that capture their inputs by value. Applied to a snapshot,
 * each edit returns whether it changed it. Site removal uses the same permission rule as
 * applications.
 */
#include "SiteListEdit.h"

#include "ApplicationListEdit.h"

#include <QUuid>

bool SiteListEdit::mayRemove(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                             const Calendar& calendar)
{
    // One rule for everything the lock protects.
    return ApplicationListEdit::mayRemove(snapshot, now, calendar);
}

ConfigurationEdit SiteListEdit::adding(QStringList domains, bool includesSubdomains, QDateTime instant)
{
    return [domains = std::move(domains), includesSubdomains,
            instant = std::move(instant)](BlockConfigurationSnapshot& snapshot) {
        // Holds the domains already listed plus those added so far, so both a listed domain and a
        // repeat within `domains` are skipped in constant time.
        QSet<QString> listed;
        listed.reserve(snapshot.sites.size() + domains.size());
        for (const BlockedSite& site : snapshot.sites)
            listed.insert(site.domain);
        const qsizetype before = snapshot.sites.size();
        for (const QString& domain : domains) {
            if (domain.isEmpty() || listed.contains(domain))
                continue;
            listed.insert(domain);
            snapshot.sites.append(BlockedSite{QUuid::createUuid(), domain, includesSubdomains, instant});
        }
        // No new site means the edit reports no change and updatedAt stays as it was.
        if (snapshot.sites.size() == before)
            return false;
        snapshot.activation.updatedAt = instant;
        return true;
    };
}

ConfigurationEdit SiteListEdit::removing(QSet<QString> domains, QDateTime now, Calendar calendar, QDateTime instant)
{
    return [domains = std::move(domains), now = std::move(now), calendar = std::move(calendar),
            instant = std::move(instant)](BlockConfigurationSnapshot& snapshot) {
        // The permission is decided against the snapshot being edited at the captured `now`, not
        // at the moment the edit runs.
        if (!mayRemove(snapshot, now, calendar))
            return false;
        // Domains match exactly, so removing a parent domain leaves its separately listed
        // subdomains in place.
        if (snapshot.sites.removeIf([&domains](const BlockedSite& site) { return domains.contains(site.domain); }) == 0)
            return false;
        snapshot.activation.updatedAt = instant;
        return true;
    };
}
