#include "StrictModeLink.h"

#include "AgentLogging.h"
#include "Shared/HostnameRules.h"
#include "Shared/LockGuard.h"

#include <QHash>

#include <algorithm>

namespace {
const QString kLockKey = QStringLiteral("lock");

QString scheduleKey(const ScheduleWindow& window)
{
    return QStringLiteral("schedule:") + window.id.toString(QUuid::WithoutBraces).toLower();
}

// Only hosts in the one canonical form go to the service, which refuses anything else.
QList<BlockedSite> hostsOf(const QList<BlockedSite>& sites)
{
    QList<BlockedSite> hosts;
    for (const BlockedSite& site : sites) {
        const QString domain = HostnameRules::canonical(site.domain);
        if (HostnameRules::isValid(domain))
            hosts.append(BlockedSite{{}, domain, site.includesSubdomains, {}});
    }
    return hosts.mid(0, StrictProtocol::kMaximumSites);
}

// Whether `next` asks more than `before` did: a later end or a site not yet held.
bool asksMore(const StrictProtocol::Request& before, const StrictProtocol::Request& next)
{
    if (next.end > before.end)
        return true;
    // The same list as sent (the usual case, once a second): nothing new.
    if (next.sites.constData() == before.sites.constData() && next.sites.size() == before.sites.size())
        return false;
    QHash<QString, bool> held;
    held.reserve(before.sites.size());
    for (const BlockedSite& entry : before.sites)
        held[entry.domain] = held.value(entry.domain) || entry.includesSubdomains;
    return std::any_of(next.sites.cbegin(), next.sites.cend(), [&held](const BlockedSite& site) {
        const auto found = held.constFind(site.domain);
        return found == held.cend() || (site.includesSubdomains && !*found);
    });
}
} // namespace

StrictModeLink::StrictModeLink(Exchange exchange) : m_exchange(std::move(exchange)) {}

const QList<BlockedSite>& StrictModeLink::heldSites(const QList<BlockedSite>& sites)
{
    // Worked out again only when the list changed: with 100,000 sites it is the agent's
    // costliest work of a second.
    if (sites.constData() != m_heldSitesSource.constData() || sites.size() != m_heldSitesSource.size()) {
        m_heldSitesSource = sites;
        m_heldSites = hostsOf(sites);
    }
    return m_heldSites;
}

QHash<QString, StrictProtocol::Request> StrictModeLink::wanted(const BlockConfigurationSnapshot& snapshot,
                                                               const QDateTime& now, const Calendar& calendar,
                                                               qint64 unlockDelaySeconds)
{
    QHash<QString, StrictProtocol::Request> holds;
    const bool locked = LockGuard::isLockInForce(snapshot.activation, now);
    const std::optional<ScheduleWindow> window = snapshot.activeSchedule(now, calendar);
    if (!locked && !window)
        return holds;
    StrictProtocol::Request hold;
    hold.type = StrictProtocol::Request::Type::Hold;
    hold.sites = heldSites(snapshot.sites);
    hold.cancelDelaySeconds = unlockDelaySeconds;
    if (locked) {
        hold.key = kLockKey;
        hold.end = *snapshot.activation.lockedUntil;
        holds.insert(hold.key, hold);
    }
    if (window) {
        if (const std::optional<QDateTime> end = ScheduleSpan::endAt(*window, now, calendar)) {
            hold.key = scheduleKey(*window);
            hold.end = *end;
            holds.insert(hold.key, hold);
        }
    }
    return holds;
}

void StrictModeLink::update(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                            const Calendar& calendar, qint64 unlockDelaySeconds, qint64 steadyMs)
{
    const QHash<QString, StrictProtocol::Request> holds = wanted(snapshot, now, calendar, unlockDelaySeconds);
    // Forget what has ended by itself.
    m_sent.removeIf([this, &now](const auto& entry) {
        const bool ended = entry.value().end <= now;
        if (ended)
            m_released.remove(entry.key());
        return ended;
    });
    const bool unlockRequested =
        snapshot.activation.pendingUnlockUntil && *snapshot.activation.pendingUnlockUntil > now;

    QList<StrictProtocol::Request> requests;
    for (auto it = holds.cbegin(); it != holds.cend(); ++it) {
        const auto sent = m_sent.constFind(it.key());
        // A hold released before is handed over again once the user takes the release back
        // (extending the lock, switching the schedule on again).
        const bool releasedBefore = m_released.contains(it.key()) && !(it.key() == kLockKey && unlockRequested);
        if (sent == m_sent.cend() || asksMore(*sent, *it) || releasedBefore)
            requests.append(*it);
    }
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
        // The user asked to unlock, or switched off or deleted the schedule during its window.
        const bool released = it.key() == kLockKey ? unlockRequested || !holds.contains(it.key())
                                                   : !holds.contains(it.key());
        if (released && !m_released.contains(it.key())) {
            StrictProtocol::Request release;
            release.type = StrictProtocol::Request::Type::Release;
            release.key = it.key();
            requests.append(release);
        }
    }

    // Waiting for a retry, or for the next question whether this user is allowed.
    if (m_nextTryMs && steadyMs < *m_nextTryMs)
        return;
    m_nextTryMs.reset();
    if (!m_allowed.value_or(false)) {
        const Result<std::optional<StrictProtocol::Status>> status = m_exchange(StrictProtocol::Request{});
        m_allowed = status && status.value() && status.value()->allowed;
        if (!*m_allowed) {
            m_nextTryMs = steadyMs + kStatusIntervalMs;
            return;
        }
    }
    for (const StrictProtocol::Request& request : requests) {
        if (!send(request)) {
            // Asked again at the next try: the user may have been turned away meanwhile.
            m_allowed = false;
            m_nextTryMs = steadyMs + kRetryMs;
            return;
        }
    }
}

bool StrictModeLink::send(const StrictProtocol::Request& request)
{
    const Result<std::optional<StrictProtocol::Status>> answer = m_exchange(request);
    if (!answer) {
        if (answer.error() != m_lastError)
            qCWarning(lcAgent).noquote() << QStringLiteral("严格模式服务未接受：") + answer.error();
        m_lastError = answer.error();
        return false;
    }
    m_lastError.clear();
    if (request.type == StrictProtocol::Request::Type::Release) {
        m_released.insert(request.key);
        return true;
    }
    qCInfo(lcAgent).noquote() << QStringLiteral("严格模式保持至 ") + request.end.toString(Qt::ISODate);
    m_released.remove(request.key);
    m_sent.insert(request.key, request);
    return true;
}
