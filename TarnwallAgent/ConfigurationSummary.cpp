/*
 * Builds the agent's one-line configuration summary and caches it. Each call compares the shown
 * flags and instants with the previous call's, and the rules in force with the list kept from that
 * call. When both match, it returns the cached text untouched.
 */
#include "ConfigurationSummary.h"

#include "Shared/IsoTime.h"
#include "Shared/RuleList.h"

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

const QString& ConfigurationSummary::build(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                                           const Calendar& calendar)
{
    const ActivationState& a = snapshot.activation;
    const Shown shown{a.isEnabled,     snapshot.isBlockingActive(now, calendar),
                      a.isPaused(now), a.lockedUntil,
                      a.pausedUntil,   a.pendingUnlockUntil};
    const QList<BlockedSite> rules = snapshot.effectiveBlockedSites(now, calendar);
    // The kept m_rules is what an unchanged list is recognised by, so the sort in sortedDomains
    // runs only for a different list.
    const bool sameRules = RuleList::isSameList(rules, m_rules);
    if (sameRules && m_shown == shown)
        return m_text;

    if (!sameRules) {
        m_rules = rules;
        m_names = RuleList::sortedDomains(rules);
    }
    m_shown = shown;
    // The count comes from this call's rules, which equal m_rules after the update above.
    m_text = QStringLiteral("enabled=") + flag(shown.isEnabled) + QStringLiteral(", active=") +
             flag(shown.isBlockingActive) + QStringLiteral(", paused=") + flag(shown.isPaused) +
             QStringLiteral(", lockedUntil=") + instantOrNone(shown.lockedUntil) +
             QStringLiteral(", pausedUntil=") + instantOrNone(shown.pausedUntil) +
             QStringLiteral(", pendingUnlockUntil=") + instantOrNone(shown.pendingUnlockUntil) +
             QStringLiteral(", rules=") + QString::number(rules.size()) + QStringLiteral(": ") + m_names;
    return m_text;
}
