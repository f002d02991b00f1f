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

const QString& ConfigurationSummary::sortedNames(const QList<BlockedSite>& rules)
{
    if (rules.constData() == m_namedRules.constData() && rules.size() == m_namedRules.size())
        return m_names;
    QStringList names;
    names.reserve(rules.size());
    for (const BlockedSite& rule : rules)
        names.append(rule.domain);
    std::sort(names.begin(), names.end());
    m_namedRules = rules;
    m_names = names.join(QStringLiteral(", "));
    return m_names;
}

QString ConfigurationSummary::build(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                                    const Calendar& calendar)
{
    const QList<BlockedSite> rules = snapshot.effectiveBlockedSites(now, calendar);
    const ActivationState& a = snapshot.activation;
    return QStringLiteral("enabled=") + flag(a.isEnabled) + QStringLiteral(", active=") +
           flag(snapshot.isBlockingActive(now, calendar)) + QStringLiteral(", paused=") +
           flag(a.isPaused(now)) + QStringLiteral(", lockedUntil=") + instantOrNone(a.lockedUntil) +
           QStringLiteral(", pausedUntil=") + instantOrNone(a.pausedUntil) +
           QStringLiteral(", pendingUnlockUntil=") + instantOrNone(a.pendingUnlockUntil) +
           QStringLiteral(", rules=") + QString::number(rules.size()) + QStringLiteral(": ") +
           sortedNames(rules);
}
