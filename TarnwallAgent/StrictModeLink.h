#pragma once

#include "Shared/BlockConfigurationSnapshot.h"
#include "Shared/Calendar.h"
#include "Shared/Strict/StrictProtocol.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

// The agent's side of strict mode: hands each lock in force, and each schedule window running,
// to the strict-mode service as a hold, and the user's requested unlock as its release. Only
// what changed is sent; nothing is sent while the service is absent or the user not allowed,
// and the service is asked again a while later, so a user allowed meanwhile is held from then on.
class StrictModeLink
{
public:
    using Exchange = std::function<Result<std::optional<StrictProtocol::Status>>(const StrictProtocol::Request&)>;

    static constexpr qint64 kRetryMs = 10'000;
    static constexpr qint64 kStatusIntervalMs = 30'000;

    explicit StrictModeLink(Exchange exchange);

    // Once a pass, with the configuration in force, the wait before an unlock recorded for the
    // lock, and a steady clock for the retries.
    void update(const BlockConfigurationSnapshot& snapshot, const QDateTime& now, const Calendar& calendar,
                qint64 unlockDelaySeconds, qint64 steadyMs);

    // The holds the service last accepted from this agent, by key.
    const QHash<QString, StrictProtocol::Request>& sent() const { return m_sent; }
    std::optional<bool> isAllowed() const { return m_allowed; }
    // Whether the service holds a lock of this user's, released or not.
    bool holds() const { return !m_sent.isEmpty(); }

private:
    QHash<QString, StrictProtocol::Request> wanted(const BlockConfigurationSnapshot& snapshot, const QDateTime& now,
                                                   const Calendar& calendar, qint64 unlockDelaySeconds);
    // The sites in the one form the service takes, for this list of sites.
    const QList<BlockedSite>& heldSites(const QList<BlockedSite>& sites);
    bool send(const StrictProtocol::Request& request);

    Exchange m_exchange;
    std::optional<bool> m_allowed;
    std::optional<qint64> m_nextTryMs;
    QHash<QString, StrictProtocol::Request> m_sent;
    QSet<QString> m_released;
    QString m_lastError;
    QList<BlockedSite> m_heldSitesSource;
    QList<BlockedSite> m_heldSites;
};
