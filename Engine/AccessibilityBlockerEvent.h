#pragma once

#include <QString>

// What the blocker tells its owner.
struct AccessibilityBlockerEvent
{
    enum class Kind
    {
        // A diagnostic line.
        Debug,
        // A tab was redirected to the block page.
        Blocked,
        // This process lacks the permission to read the browsers.
        PermissionMissing,
    };

    Kind kind = Kind::Debug;
    QString message;       // Debug
    QString url;           // Blocked: the address that was judged
    QString hostname;      // Blocked: the host name taken from it
    QString matchedDomain; // Blocked: the domain of the rule that matched

    static AccessibilityBlockerEvent debug(QString message)
    {
        return {Kind::Debug, std::move(message), {}, {}, {}};
    }
    static AccessibilityBlockerEvent blocked(QString url, QString hostname, QString matchedDomain)
    {
        return {Kind::Blocked, {}, std::move(url), std::move(hostname), std::move(matchedDomain)};
    }
    static AccessibilityBlockerEvent permissionMissing() { return {Kind::PermissionMissing, {}, {}, {}, {}}; }

    friend bool operator==(const AccessibilityBlockerEvent&, const AccessibilityBlockerEvent&) = default;
};
