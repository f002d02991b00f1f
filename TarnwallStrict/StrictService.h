#pragma once

#include "PolicyEnforcer.h"
#include "Shared/Strict/StrictProtocol.h"
#include "StrictState.h"
#include "StrictStateStore.h"
#include "Shared/BootClock.h"
#include "Shared/Clock.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QLocalServer;
class QLocalSocket;

// The strict-mode service: holds users' locks and keeps the browsers' policies in line with
// them. Every change is saved before it is answered or put in force, so nothing held is lost
// to a restart. Requests come from the socket (`handle` is the same path without one).
class StrictService : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        std::unique_ptr<StrictStateStore> store;
        std::unique_ptr<PolicyEnforcer> enforcer;
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<const BootClock> bootClock;
        // Empty: no socket (tests call `handle`).
        QString socketPath;
    };

    static constexpr int kTickMs = 250;
    static constexpr int kMaximumConnections = 64;
    static constexpr int kConnectionTimeoutMs = 10000;

    explicit StrictService(Dependencies dependencies, QObject* parent = nullptr);
    ~StrictService() override;

    // Reads the state, puts what it holds in force and starts listening. A state that cannot be
    // read is a failure: starting without it would drop the holds it keeps.
    Result<void> start();

    // One request from `uid`; the line to answer with.
    QByteArray handle(quint32 uid, const StrictProtocol::Request& request);
    // Follows the clocks, ends the holds that are over and brings the policies in line.
    void tick();
    // Ends every hold and removes every policy file and key (the package's removal).
    Result<void> clearAll();

    const StrictState& state() const { return m_state; }
    const QStringList& problems() const { return m_problems; }

private:
    void accept();
    void serve(QLocalSocket* socket, quint32 uid);
    Result<void> commit(StrictState changed);
    void enforce();
    ClockReading readClocks() const;

    std::unique_ptr<StrictStateStore> m_store;
    std::unique_ptr<PolicyEnforcer> m_enforcer;
    std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<const BootClock> m_bootClock;
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    QTimer m_timer;
    StrictState m_state;
    // What the policies were last written for; none before the first write of this run.
    std::optional<QList<BlockedSite>> m_enforced;
    QStringList m_problems;
};
