#pragma once

#include "StrictProtocol.h"

#include <QString>

// One request to the strict-mode service and its answer, for tarnwallctl, the agent and the
// settings. A service that is not there is a failure of kind NotFound; a refusal carries the
// service's words. Waits at most the timeout; the service answers at once.
class StrictClient
{
public:
    explicit StrictClient(QString socketPath = QString::fromLatin1(StrictProtocol::kSocketPath),
                          int timeoutMs = 1000);

    Result<std::optional<StrictProtocol::Status>> exchange(const StrictProtocol::Request& request) const;
    Result<StrictProtocol::Status> status() const;

    const QString& socketPath() const { return m_socketPath; }

private:
    QString m_socketPath;
    int m_timeoutMs;
};
