#include "ConfigurationSummary.h"

#include "Shared/IsoTime.h"

#include <QStringList>

#include <algorithm>

namespace {
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString instantOrNone(const OptionalInstant& instant)
{
    return instant ? IsoTime::withSeconds(*instant) : QStringLiteral("无");
}
} // namespace

QString ConfigurationSummary::build(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                                    const Calendar& calendar)
{
    const QList<BlockedSite> rules = snapshot.effectiveBlockedSites(now, calendar);
    QStringList names;
    names.reserve(rules.size());
    for (const BlockedSite& rule : rules)
        names.append(rule.domain);
    std::sort(names.begin(), names.end());

    const ActivationState& a = snapshot.activation;
    return QStringLiteral("enabled=") + flag(a.isEnabled) + QStringLiteral(", active=") +
           flag(snapshot.isBlockingActive(now, calendar)) + QStringLiteral(", paused=") +
           flag(a.isPaused(now)) + QStringLiteral(", lockedUntil=") + instantOrNone(a.lockedUntil) +
           QStringLiteral(", pausedUntil=") + instantOrNone(a.pausedUntil) +
           QStringLiteral(", pendingUnlockUntil=") + instantOrNone(a.pendingUnlockUntil) +
           QStringLiteral(", rules=") + QString::number(rules.size()) + QStringLiteral(": ") +
           names.join(QStringLiteral(", "));
}
