#include "ChromiumPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QStringList ChromiumPolicy::folders()
{
    return {
        QStringLiteral("/etc/chromium/policies/managed"),
        QStringLiteral("/etc/opt/chrome/policies/managed"),
        QStringLiteral("/etc/brave/policies/managed"),
        QStringLiteral("/etc/opt/edge/policies/managed"),
        QStringLiteral("/etc/chromium-browser/policies/managed"),
    };
}

QString ChromiumPolicy::fileName()
{
    return QStringLiteral("tarnwall-strict.json");
}

QString ChromiumPolicy::filterEntry(const BlockedSite& site)
{
    return site.includesSubdomains ? site.domain : u'.' + site.domain;
}

QByteArray ChromiumPolicy::document(const QList<BlockedSite>& sites)
{
    QJsonArray blocklist;
    for (const BlockedSite& site : sites) {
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
    return QJsonDocument(policy).toJson();
}
