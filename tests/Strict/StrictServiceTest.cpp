/*
 * Runs StrictService end to end over a temporary folder tree, with manual wall and boot clocks.
 * Only uid 0 may allow or deny a user, and an allowed user places holds that write browser policy
 * files. Holds persist across a restart, and a release takes effect only after the cancel delay.
 * clearAll removes what the service wrote while keeping an administrator's own policy bytes, and
 * the remaining time of a hold follows the boot clock. An unreadable state file stops start, and
 * over the real socket the caller's uid comes from the connection. StrictStatusWatch sees the
 * service appear along with its hold.
 */
#include "ManualBootClock.h"
#include "ManualClock.h"
#include "Shared/Strict/StrictClient.h"
#include "TarnwallStrict/StrictService.h"
#include "Shared/Strict/StrictStatusText.h"
#include "Shared/Strict/StrictStatusWatch.h"
#include "TestInstants.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
using Request = StrictProtocol::Request;
const QDateTime kStart = utc("2026-03-02T09:00:00Z");

// The clocks are shared pointers held by the fixture, so they keep their time when a service is
// destroyed and a new one is built.
struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
    std::shared_ptr<ManualBootClock> bootClock = std::make_shared<ManualBootClock>();

    QString root() const { return folder.path() + QStringLiteral("/root"); }
    QString statePath() const { return folder.path() + QStringLiteral("/state/state.json"); }
    // The Chromium managed policy file appears while a hold is in force, and its existence is the
    // tests' sign that blocking is applied.
    QString chromiumFile() const { return root() + QStringLiteral("/etc/chromium/policies/managed/tarnwall-strict.json"); }

    // A fresh store and enforcer are built over the same paths each time, so a second service made
    // after resetting the first reads the persisted state. A failed start is recorded as a test
    // failure, yet the service is still returned.
    std::unique_ptr<StrictService> service(const QString& socketPath = QString())
    {
        StrictService::Dependencies dependencies;
        dependencies.store = std::make_unique<StrictStateStore>(statePath());
        dependencies.enforcer = std::make_unique<PolicyEnforcer>(root());
        dependencies.clock = clock;
        dependencies.bootClock = bootClock;
        dependencies.socketPath = socketPath;
        auto made = std::make_unique<StrictService>(std::move(dependencies));
        const Result<void> started = made->start();
        EXPECT_TRUE(started.ok()) << started.error().toStdString();
        return made;
    }

    // Both clocks advance together, as real time passing. Moving only the wall clock instead
    // models someone changing the time.
    void advance(qint64 seconds)
    {
        clock->advanceSeconds(seconds);
        bootClock->advanceMilliseconds(seconds * 1000);
    }
};

// The end is counted from kStart, so with an unmoved clock seconds is the hold's length. delay is
// the cancel delay that a later release must wait out.
Request holdFor(qint64 seconds, const char* domain, qint64 delay = 60)
{
    Request request;
    request.type = Request::Type::Hold;
    request.key = QStringLiteral("lock");
    request.sites = {BlockedSite{{}, QString::fromLatin1(domain), true, {}}};
    request.end = kStart.addSecs(seconds);
    request.cancelDelaySeconds = delay;
    return request;
}

Request named(Request::Type type, quint32 uid = 0, const char* key = "lock")
{
    Request request;
    request.type = type;
    request.uid = uid;
    request.key = QString::fromLatin1(key);
    return request;
}

// Only the prefix is checked, so an error object and an "ok":false answer both count as failure.
bool succeeded(const QByteArray& answer)
{
    return answer.startsWith("{\"ok\":true");
}

// User 1000 can neither allow itself nor hold before being allowed. Once root allows 1000, the
// same hold succeeds and writes the Chromium file.
TEST(StrictServiceTest, OnlyAnAdministratorAllowsAndTheHoldOutlivesARestartUntilItsReleaseIsDue)
{
    Fixture fixture;
    auto service = fixture.service();
    EXPECT_FALSE(succeeded(service->handle(1000, named(Request::Type::Allow, 1000))));
    EXPECT_FALSE(succeeded(service->handle(1000, holdFor(3600, "blocked.example.test"))));
    ASSERT_TRUE(succeeded(service->handle(0, named(Request::Type::Allow, 1000))));
    ASSERT_TRUE(succeeded(service->handle(1000, holdFor(3600, "blocked.example.test"))));
    EXPECT_TRUE(QFile::exists(fixture.chromiumFile()));

    // Killed and started again: the hold and its files are still there.
    service.reset();
    service = fixture.service();
    ASSERT_EQ(service->state().holds.size(), 1);
    EXPECT_TRUE(QFile::exists(fixture.chromiumFile()));
    // Root cannot deny a user while that user's hold is still in force.
    EXPECT_FALSE(succeeded(service->handle(0, named(Request::Type::Deny, 1000))));

    // The release starts the 60-second cancel delay from holdFor. At 59 seconds the file is still
    // there, and at 60 the next tick removes it.
    ASSERT_TRUE(succeeded(service->handle(1000, named(Request::Type::Release))));
    fixture.advance(59);
    service->tick();
    EXPECT_TRUE(QFile::exists(fixture.chromiumFile()));
    fixture.advance(1);
    service->tick();
    EXPECT_FALSE(QFile::exists(fixture.chromiumFile()));
    // The folders stay for the browsers to watch, until the service itself goes.
    EXPECT_TRUE(QFileInfo(fixture.chromiumFile()).dir().exists());
    // With the hold ended, the same deny that failed before now succeeds.
    EXPECT_TRUE(succeeded(service->handle(0, named(Request::Type::Deny, 1000))));
    // clearAll removes the whole /etc tree under the root, including the folders kept after the
    // release.
    EXPECT_TRUE(service->clearAll().ok());
    EXPECT_FALSE(QFileInfo::exists(fixture.root() + QStringLiteral("/etc")));
}

// A pre-existing Firefox policies file holds an administrator's setting. The hold merges
// DisablePrivateBrowsing into it, and clearAll must restore the exact original bytes.
TEST(StrictServiceTest, ClearingEndsEveryHoldAndLeavesNothingBehind)
{
    Fixture fixture;
    const QString firefox = fixture.root() + QStringLiteral("/etc/firefox/policies/policies.json");
    QDir().mkpath(QFileInfo(firefox).path());
    QFile administrators(firefox);
    ASSERT_TRUE(administrators.open(QIODevice::WriteOnly));
    administrators.write("{\"policies\": {\"DisableTelemetry\": true}}\n");
    administrators.close();
    auto service = fixture.service();
    ASSERT_TRUE(succeeded(service->handle(0, named(Request::Type::Allow, 1000))));
    ASSERT_TRUE(succeeded(service->handle(1000, holdFor(3600, "blocked.example.test"))));
    ASSERT_TRUE(administrators.open(QIODevice::ReadOnly));
    EXPECT_TRUE(administrators.readAll().contains("DisablePrivateBrowsing"));
    administrators.close();
    service.reset();

    // The package's removal, with the service stopped.
    StrictService::Dependencies dependencies;
    dependencies.store = std::make_unique<StrictStateStore>(fixture.statePath());
    dependencies.enforcer = std::make_unique<PolicyEnforcer>(fixture.root());
    dependencies.clock = fixture.clock;
    ASSERT_TRUE(StrictService(std::move(dependencies)).clearAll().ok());
    ASSERT_TRUE(administrators.open(QIODevice::ReadOnly));
    EXPECT_EQ(administrators.readAll(), QByteArray("{\"policies\": {\"DisableTelemetry\": true}}\n"));
    EXPECT_FALSE(QFileInfo::exists(fixture.root() + QStringLiteral("/etc/chromium")));
    EXPECT_FALSE(QFileInfo::exists(fixture.root() + QStringLiteral("/etc/opt")));
}

// While stopped, the boot clock moves 60 s but the wall clock moves 7260 s. The remaining 3540 s
// is measured by the boot clock, so the end becomes kStart + 7260 + 3540, which is kStart + 3600 +
// 7200. The wall-clock jump pushes the end later rather than letting the hold expire.
TEST(StrictServiceTest, AClockMovedForwardWhileStoppedDoesNotShortenTheHold)
{
    Fixture fixture;
    auto service = fixture.service();
    ASSERT_TRUE(succeeded(service->handle(0, named(Request::Type::Allow, 1000))));
    ASSERT_TRUE(succeeded(service->handle(1000, holdFor(3600, "blocked.example.test"))));
    service.reset();
    // A minute passes while the wall clock is set two hours ahead.
    fixture.advance(60);
    fixture.clock->advanceSeconds(7200);
    service = fixture.service();
    ASSERT_EQ(service->state().holds.size(), 1);
    EXPECT_EQ(*service->state().holds[0].activation.lockedUntil, kStart.addSecs(3600 + 7200));
    EXPECT_TRUE(QFile::exists(fixture.chromiumFile()));
}

// A corrupt state file makes start fail, and the file is left byte for byte as it was.
TEST(StrictServiceTest, AStateThatCannotBeReadStopsTheStartAndIsKept)
{
    Fixture fixture;
    QDir().mkpath(QFileInfo(fixture.statePath()).path());
    QFile file(fixture.statePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ broken");
    file.close();
    StrictService::Dependencies dependencies;
    dependencies.store = std::make_unique<StrictStateStore>(fixture.statePath());
    dependencies.enforcer = std::make_unique<PolicyEnforcer>(fixture.root());
    dependencies.clock = fixture.clock;
    StrictService service(std::move(dependencies));
    EXPECT_FALSE(service.start().ok());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ broken"));
}

// Over the real socket: the caller is who the kernel says, a malformed line is answered and the
// connection closed with nothing changed.
TEST(StrictServiceTest, SocketTakesTheCallerFromTheKernelAndClosesOnMalformedInput)
{
    Fixture fixture;
    const QString socketPath = fixture.folder.path() + QStringLiteral("/run/socket");
    auto service = fixture.service(socketPath);
    // The test runs as whatever uid the process has. A non-root user is allowed by root first.
    // Root itself was never allowed, so its hold is expected to be refused with the not-permitted
    // error before root allows uid 0.
    const quint32 me = quint32(::getuid());
    if (me != 0)
        (void)service->handle(0, named(Request::Type::Allow, me));

    // The client blocks, so it runs on its own thread while this one serves.
    Result<std::optional<StrictProtocol::Status>> answer = Result<std::optional<StrictProtocol::Status>>::failure({});
    // The client waits up to 5000 ms for its answer.
    QThread* client = QThread::create([&] { answer = StrictClient(socketPath, 5000).exchange(holdFor(3600, "a.test")); });
    client->start();
    ASSERT_TRUE(waitUntil([&] { return client->isFinished(); }, 5000));
    delete client;
    if (me == 0) {
        EXPECT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), QStringLiteral("此用户未获准使用严格模式"));
        (void)service->handle(0, named(Request::Type::Allow, 0));
    } else {
        EXPECT_TRUE(answer.ok()) << answer.error().toStdString();
    }

    // The first line is a hold with a uid field and no sites or end, so it is malformed. The
    // service answers it once and closes the connection, so the status line after it is never
    // answered. That gives exactly one newline in the reply and an unchanged state.
    const StrictState before = service->state();
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("{\"type\":\"hold\",\"key\":\"lock\",\"uid\":0}\n{\"type\":\"status\"}\n");
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState;
    }, 5000));
    received += socket.readAll();
    // Either form of refusal is accepted: an error object with the invalid-message prefix, or an
    // answer containing "ok":false.
    EXPECT_TRUE(received.startsWith("{\"error\":\"无效的消息") || received.contains("\"ok\":false")) << received.constData();
    EXPECT_EQ(received.count('\n'), 1);
    EXPECT_EQ(service->state(), before);
}
} // namespace

namespace {
// What the window and the tray show: nothing without the service, then the holding line.
TEST(StrictServiceTest, TheWatchSeesTheServiceComeAndItsHold)
{
    // The watch starts before any service listens, so its first change reports no status.
    Fixture fixture;
    const QString socketPath = fixture.folder.path() + QStringLiteral("/run/socket");
    StrictStatusWatch watch(socketPath);
    int changes = 0;
    QObject::connect(&watch, &StrictStatusWatch::changed, [&changes] { ++changes; });
    watch.start();
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }, 5000));
    EXPECT_FALSE(watch.status().has_value());

    // Set before the service starts: setting it later is a clock moved forward, which the hold follows.
    fixture.clock->set(QDateTime::currentDateTimeUtc());
    auto service = fixture.service(socketPath);
    const quint32 me = quint32(::getuid());
    (void)service->handle(0, named(Request::Type::Allow, me));
    Request hold = holdFor(3600, "a.test");
    // The end is taken from the clock's current time, not kStart, because the clock was set to the
    // real time above.
    hold.end = fixture.clock->now().addSecs(3600);
    ASSERT_TRUE(succeeded(service->handle(me, hold)));
    // The watch polls, so up to three of its intervals are allowed for the hold to show.
    ASSERT_TRUE(waitUntil([&] { return watch.status().has_value(); }, 3 * StrictStatusWatch::kIntervalMs));
    // A UTC calendar makes the HH:mm in the holding line match hold.end, which is in UTC.
    const Calendar calendar(QTimeZone::utc());
    EXPECT_EQ(StrictStatusText::holdingLine(*watch.status(), calendar),
              QStringLiteral("严格模式：保持到 ") + hold.end.toString(QStringLiteral("HH:mm")));
}
} // namespace
