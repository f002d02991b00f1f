/*
 * Runs the strict-mode service: `start` loads the saved state, has the enforcer plan and create
 * the policy folders, runs a first `tick` and then listens on a local socket. `accept` takes each
 * connection's user from the kernel, and `serve` splits its bytes into lines, decodes each one as
 * a request and passes it to `handle`. `handle`, `tick` and `enforce` change a copy of `m_state`
 * and hand it to `commit`, which replaces `m_state` only after the store has saved the copy.
 * `enforce` then brings the browsers' policies in line with the holds in force. A 250 ms timer
 * repeats `tick`, so holds that are over end without any request.
 */
#include "StrictService.h"

#include "ChromiumPolicy.h"
#include "HoldRules.h"
#include "Shared/Strict/StrictLineDecoder.h"
#include "StrictLogging.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>

namespace {
// The kernel's word on who is at the other end; never the message's.
std::optional<quint32> peerUid(const QLocalSocket* socket)
{
    // Zero-filled so that nothing is read from an unset struct; SO_PEERCRED fills it with the peer
    // process's credentials.
    struct ucred credentials{};
    socklen_t length = sizeof credentials;
    // A call that fails, or that fills fewer bytes than a whole ucred, yields no uid, and `accept`
    // then refuses the connection.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return quint32(credentials.uid);
}

StrictProtocol::HoldStatus holdStatus(const StrictHold& hold)
{
    // Copies the hold's uid, key, end, pending release and sites into the protocol's status entry,
    // in that order.
    return {hold.uid, hold.key, *hold.activation.lockedUntil, hold.activation.pendingUnlockUntil, hold.sites};
}
} // namespace

StrictService::StrictService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_store(std::move(dependencies.store)), m_enforcer(std::move(dependencies.enforcer)),
      m_clock(std::move(dependencies.clock)), m_bootClock(std::move(dependencies.bootClock)),
      m_socketPath(std::move(dependencies.socketPath))
{
    // Every 250 ms the timer calls `tick`.
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &StrictService::tick);
}

StrictService::~StrictService() = default;

Result<void> StrictService::start()
{
    // A state that cannot be read stops the start; the store already answers with an empty state
    // when there is no file yet.
    Result<StrictState> loaded = m_store->load();
    if (!loaded)
        return Result<void>::failure(QStringLiteral("无法读取严格模式的状态：") + loaded.error());
    m_state = std::move(loaded).value();
    // Folders are planned on a copy, and the copy is saved only if planning noted new ones. That
    // way the record names them on disk before `createFolders` makes them.
    StrictState prepared = m_state;
    m_enforcer->planFolders(prepared.policies);
    if (prepared != m_state && !commit(std::move(prepared)))
        return Result<void>::failure(QStringLiteral("无法保存严格模式的状态"));
    // This reads `m_state.policies`, which after a successful commit includes the folders just
    // planned.
    m_enforcer->createFolders(m_state.policies, m_problems);
    // A first tick puts the held policies in force at once, without waiting 250 ms.
    tick();
    m_timer.start();
    // An empty socket path means no server is made; tests call `handle` directly.
    if (m_socketPath.isEmpty())
        return {};

    const QString folder = QFileInfo(m_socketPath).path();
    if (!QDir().mkpath(folder))
        return Result<void>::failure(QStringLiteral("无法创建 ") + folder);
    // Removes a socket file left over by an earlier run; otherwise `listen` fails on the existing
    // path.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // Every local user may ask; who asked comes from the socket itself.
    m_server->setSocketOptions(QLocalServer::WorldAccessOption);
    // Caps the connections queued in the server before `accept` takes them.
    m_server->setMaxPendingConnections(kMaximumConnections);
    if (!m_server->listen(m_socketPath))
        return Result<void>::failure(QStringLiteral("无法监听 ") + m_socketPath + QStringLiteral("：") +
                                     m_server->errorString());
    connect(m_server, &QLocalServer::newConnection, this, &StrictService::accept);
    return {};
}

void StrictService::accept()
{
    // The loop drains every pending connection on each signal, not just one.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        const std::optional<quint32> uid = peerUid(socket);
        // Counts every QLocalSocket below this object, the new one included. With a limit of 64,
        // the 65th open connection is aborted.
        const int open = int(findChildren<QLocalSocket*>().size());
        if (!uid || open > kMaximumConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Parented to the service, so it is counted by later calls to `accept` and deleted with
        // the service.
        socket->setParent(this);
        serve(socket, *uid);
    }
}

void StrictService::serve(QLocalSocket* socket, quint32 uid)
{
    // Shared with the lambda, so the partial line left over between reads lives as long as the
    // connection's handler.
    auto lines = std::make_shared<StrictLineDecoder>();
    // Started once and never restarted, so each connection is aborted 10 seconds after it was
    // served, however busy it is.
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
    timeout->start(kConnectionTimeoutMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, uid, lines] {
        // Takes everything available, then answers each complete line. Several requests in one
        // read are answered in order.
        lines->append(socket->readAll());
        for (;;) {
            Result<std::optional<QByteArray>> line = lines->next();
            // There are three cases: a decoder error becomes a failure, no complete line yet gives
            // an empty result, and a full line is decoded into a request.
            Result<StrictProtocol::Request> request =
                !line ? Result<StrictProtocol::Request>::failure(line.error())
                : !line.value() ? Result<StrictProtocol::Request>()
                                : StrictProtocol::decode(*line.value());
            // No complete line yet: wait for more bytes.
            if (line && !line.value())
                return;
            if (!request) {
                // Malformed: say so, change nothing, and hear nothing more from this caller.
                qCWarning(lcStrict).noquote() << QStringLiteral("拒绝用户 %1 的消息：").arg(uid) + request.error();
                socket->write(StrictProtocol::encodeFailure(request.error()));
                socket->disconnectFromServer();
                return;
            }
            socket->write(handle(uid, request.value()));
        }
    });
}

QByteArray StrictService::handle(quint32 uid, const StrictProtocol::Request& request)
{
    using Type = StrictProtocol::Request::Type;
    // Read once, so every rule applied for this request sees the same instant.
    const QDateTime now = m_clock->now();
    // Changes go to a copy; on any failure `m_state` stays exactly as it was.
    StrictState changed = m_state;
    Result<void> done;
    switch (request.type) {
    case Type::Status: {
        StrictProtocol::Status status;
        // A status request only reads the state: nothing is committed or enforced. Uid 0 sees
        // every hold and the allowed users; any other user sees only their own holds.
        status.allowed = HoldRules::isAllowed(m_state, uid);
        for (const StrictHold& hold : m_state.holds) {
            if (uid == 0 || hold.uid == uid)
                status.holds.append(holdStatus(hold));
        }
        if (uid == 0)
            status.allowedUsers = m_state.allowedUsers;
        status.problems = m_problems;
        return StrictProtocol::encodeStatus(status);
    }
    case Type::Hold:
        done = HoldRules::hold(changed, uid,
                               {request.key, request.sites, request.end, request.cancelDelaySeconds}, now);
        break;
    case Type::Release:
        done = HoldRules::release(changed, uid, request.key, now);
        break;
    case Type::Allow:
    case Type::Deny:
        // The uid comes from the kernel, so only root may allow or deny a user.
        if (uid != 0) {
            done = Result<void>::failure(QStringLiteral("只有管理员可以允许或关闭严格模式"));
            break;
        }
        // `allow` reports no failure, so `done` stays a success for it.
        if (request.type == Type::Allow)
            HoldRules::allow(changed, request.uid);
        else
            done = HoldRules::deny(changed, request.uid, now);
        break;
    }
    // Saving happens only when the rules succeeded and something changed. An unchanged state skips
    // the save but is still logged and enforced.
    if (done && changed != m_state)
        done = commit(std::move(changed));
    if (!done)
        return StrictProtocol::encodeFailure(done.error());
    // Logs the request's encoded text, cut to 200 characters.
    qCInfo(lcStrict).noquote() << QStringLiteral("用户 %1：%2 %3")
                                      .arg(uid)
                                      .arg(QString::fromUtf8(StrictProtocol::encode(request)).left(200).trimmed())
                                      .arg(QStringLiteral("已接受"));
    // Runs after the commit, so the policies follow the state that is on disk.
    enforce();
    return StrictProtocol::encodeSuccess();
}

Result<void> StrictService::commit(StrictState changed)
{
    // Saving first means the in-memory state never runs ahead of the file.
    if (const Result<void> saved = m_store->save(changed); !saved) {
        qCCritical(lcStrict).noquote() << QStringLiteral("保存严格模式的状态失败：") + saved.error();
        return Result<void>::failure(QStringLiteral("无法保存：") + saved.error());
    }
    m_state = std::move(changed);
    return {};
}

ClockReading StrictService::readClocks() const
{
    // Without a boot clock the reading has boot time 0 and an empty boot id, and `tick` skips
    // following the clocks.
    return ClockReading{m_clock->now(), m_bootClock ? m_bootClock->elapsedMs() : 0,
                        m_bootClock ? m_bootClock->bootId() : QString()};
}

void StrictService::tick()
{
    StrictState changed = m_state;
    const ClockReading reading = readClocks();
    // `followClocks` returning true means it changed the holds' instants, which then need saving.
    const bool followed = m_bootClock && HoldRules::followClocks(changed, reading);
    const qsizetype before = changed.holds.size();
    HoldRules::expire(changed, reading.wall);
    if (changed.holds.size() != before)
        qCInfo(lcStrict).noquote() << QStringLiteral("%1 个保持已结束").arg(before - changed.holds.size());
    // A failed save is dropped here: `m_state` keeps the old holds, and the next tick computes the
    // same change and tries again.
    if (followed || changed.holds.size() != before)
        (void)commit(std::move(changed));
    enforce();
}

void StrictService::enforce()
{
    QStringList problems;
    if (!m_state.holds.isEmpty()) {
        const QList<BlockedSite> sites = HoldRules::sitesInForce(m_state);
        // When the sites are the same as at the last write, the files are left alone instead of
        // being rewritten every 250 ms. `m_enforced` starts empty, so the first call in a run
        // always writes.
        if (m_enforced == sites)
            return;
        StrictState planned = m_state;
        m_enforcer->plan(sites, planned.policies, problems);
        // The administrator's files and the folders about to be made are on disk before any write.
        if (planned != m_state && !commit(std::move(planned)))
            return;
        // Uses the record just saved, which names every file and folder this write touches.
        m_enforcer->apply(sites, m_state.policies, problems);
        m_enforced = sites;
        qCInfo(lcStrict).noquote() << QStringLiteral("策略已写入，%1 个网站").arg(sites.size());
    } else {
        // No holds and no recorded files: there is nothing to remove.
        if (!m_state.policies.holdsFiles())
            return;
        StrictState cleared = m_state;
        // Folders::Keep leaves the folders in place, so a Chromium-family browser that started
        // with them still notices the files of a later hold.
        m_enforcer->clear(cleared.policies, problems, PolicyEnforcer::Folders::Keep);
        (void)commit(std::move(cleared));
        // Reset so that the next hold writes its policies even if its sites match the last ones.
        m_enforced.reset();
        qCInfo(lcStrict).noquote() << QStringLiteral("最后一个保持已结束，策略已移除");
    }
    // Problems are logged only when they differ from the last set, not on every tick.
    if (problems != m_problems) {
        for (const QString& problem : problems)
            qCWarning(lcStrict).noquote() << problem;
        m_problems = problems;
    }
}

Result<void> StrictService::clearAll()
{
    // Reads the state from disk again rather than using `m_state`.
    Result<StrictState> loaded = m_store->load();
    if (loaded) {
        m_state = std::move(loaded).value();
    } else {
        // Without the record, at least Tarnwall's own files go; their names are fixed.
        qCWarning(lcStrict).noquote() << loaded.error();
        // Adds each Chromium folder's fixed file name under the root as an own file, so that
        // `clear` removes it.
        for (const QString& folder : ChromiumPolicy::folders())
            m_state.policies.ownFiles.append(m_enforcer->root() + folder + u'/' + ChromiumPolicy::fileName());
    }
    m_state.holds.clear();
    QStringList problems;
    // Uses the default Folders::Remove, so the empty folders the service created go as well.
    m_enforcer->clear(m_state.policies, problems);
    for (const QString& problem : problems)
        qCWarning(lcStrict).noquote() << problem;
    // Saves what remains; whatever could not be undone stays in the record.
    return m_store->save(m_state);
}
