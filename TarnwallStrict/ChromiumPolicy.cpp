/*
 * Produces the Chromium family's managed policy. It gathers the policy folders of every
 * Chromium-family browser in the catalog, names the file, and renders one JSON document with the
 * URL blocklist and the private, guest and new-profile switches.
 */
#include "ChromiumPolicy.h"

#include "Shared/BrowserCatalog.h"
#include "Shared/Strict/StrictPolicyFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QStringList ChromiumPolicy::folders()
{
    // Every managed-policy folder the browser table names for the Chromium family.
    QStringList folders;
    for (const SupportedBrowser& browser : BrowserCatalog::all()) {
        if (browser.family == SupportedBrowser::Family::Chromium)
            folders += browser.managedPolicyPaths;
    }
    return folders;
}

QString ChromiumPolicy::fileName()
{
    return QLatin1String(StrictPolicyFiles::kChromiumFileName);
}

QString ChromiumPolicy::filterEntry(const BlockedSite& site)
{
    // For example, `example.com` blocked with subdomains yields `example.com`, while a host-only
    // block yields `.example.com`.
    return site.includesSubdomains ? site.domain : u'.' + site.domain;
}

QByteArray ChromiumPolicy::document(const QList<BlockedSite>& sites)
{
    QJsonArray blocklist;
    for (const BlockedSite& site : sites) {
        // Sites beyond the first `kMaximumEntries` are dropped, so the order of `sites` decides
        // which ones reach the browser.
        if (blocklist.size() >= kMaximumEntries)
            break;
        blocklist.append(filterEntry(site));
    }
    const QJsonObject policy{
        {QStringLiteral("URLBlocklist"), blocklist},
        // 1: private windows cannot be opened.
        {QStringLiteral("IncognitoModeAvailability"), 1},
        {QStringLiteral("BrowserGuestModeEnabled"), false},
        {QStringLiteral("BrowserAddPersonEnabled"), false},
    };
    // The same bytes are written to every Chromium folder, so all these browsers get one identical
    // policy.
    return QJsonDocument(policy).toJson();
}
