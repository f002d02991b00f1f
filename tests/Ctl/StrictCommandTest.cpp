/*
 * Runs StrictCommand against a strict-mode socket path in a temporary folder. Either nothing
 * listens there, or a StrictService is started in-process at that path. sources starts from the
 * system defaults, then replaces the client, the install check, the caller's uid, the user lookups
 * and the calendar, so the output does not depend on the machine's accounts or time zone. run
 * executes one command on its own thread and returns its status and its two output streams.
 */
#include "ManualBootClock.h"
#include "ManualClock.h"
#include "TarnwallCtl/StrictCommand.h"
#include "TarnwallStrict/StrictService.h"
#include "WaitUntil.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
struct CommandRun
{
    int status = -1;
    QString out;
    QString err;
};

// uidOf knows only "alice" and maps her to the current process's uid, so the service sees a real
// user. nameOf maps 0 to root and every other uid to alice. installed defaults to false.
StrictCommand::Sources sources(const QString& socketPath, quint32 uid, bool installed = false)
{
    StrictCommand::Sources made = StrictCommand::Sources::system();
    made.client = StrictClient(socketPath, 3000);
    made.isInstalled = [installed] { return installed; };
    made.uid = uid;
    made.uidOf = [](const QString& name) {
        return name == QStringLiteral("alice") ? std::optional<quint32>(quint32(::getuid())) : std::nullopt;
    };
    made.nameOf = [](quint32 uid) { return uid == 0 ? QStringLiteral("root") : QStringLiteral("alice"); };
    made.calendar = [] { return Calendar(QTimeZone(QByteArrayLiteral("Asia/Shanghai"))); };
    return made;
}

// The command blocks on the socket, so it runs on a thread while this one serves.
CommandRun run(StrictCommand::Sources made, const QStringList& arguments)
{
    CommandRun result;
    // The lambda writes into result and reads made by reference. run returns result only after
    // waiting for the thread to finish.
    QThread* thread = QThread::create([&] {
        StrictCommand command(std::move(made));
        QTextStream out(&result.out);
        QTextStream err(&result.err);
        result.status = command.run(arguments, out, err);
    });
    thread->start();
    // Waits at most 10000 ms for the command's thread to finish.
    EXPECT_TRUE(waitUntil([&] { return thread->isFinished(); }, 10000));
    delete thread;
    return result;
}

// Nothing listens on the path. With the install check false, the command exits 1 and prints the
// not-installed line. With it true, it prints the installed-but-not-running line.
TEST(StrictCommandTest, SaysWhenTheServiceIsMissingOrNotRunning)
{
    QTemporaryDir folder;
    const QString nowhere = folder.path() + QStringLiteral("/socket");
    CommandRun missing = run(sources(nowhere, 1000), {});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, QStringLiteral("严格模式服务：未安装\n"));
    CommandRun stopped = run(sources(nowhere, 1000, true), {});
    EXPECT_EQ(stopped.out, QStringLiteral("严格模式服务：已安装，未运行\n"));
}

// uid 1000 asking to allow gets status 1 and the administrators-only message. uid 0 naming an
// unknown user gets status 1 and the no-such-user message. allow with no name is a usage error,
// status 2.
TEST(StrictCommandTest, AllowAndDenyAreAnAdministratorsAndNameARealUser)
{
    QTemporaryDir folder;
    const QString socketPath = folder.path() + QStringLiteral("/socket");
    CommandRun refused = run(sources(socketPath, 1000), {QStringLiteral("allow"), QStringLiteral("alice")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("只有管理员"))) << refused.err.toStdString();
    CommandRun unknown = run(sources(socketPath, 0), {QStringLiteral("deny"), QStringLiteral("nobody-here")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("没有名为 nobody-here 的用户")));
    CommandRun wrong = run(sources(socketPath, 0), {QStringLiteral("allow")});
    EXPECT_EQ(wrong.status, 2);
}

TEST(StrictCommandTest, ShowsTheUsersHoldsWithTheirEndsAndSites)
{
    QTemporaryDir folder;
    const QString socketPath = folder.path() + QStringLiteral("/socket");
    StrictService::Dependencies dependencies;
    dependencies.store = std::make_unique<StrictStateStore>(folder.path() + QStringLiteral("/state.json"));
    dependencies.enforcer = std::make_unique<PolicyEnforcer>(folder.path() + QStringLiteral("/root"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The manual clock starts at the real current time, so the hold's end is one hour after the
    // service's own now.
    dependencies.clock = std::make_shared<ManualClock>(now);
    dependencies.bootClock = std::make_shared<ManualBootClock>();
    dependencies.socketPath = socketPath;
    StrictService service(std::move(dependencies));
    ASSERT_TRUE(service.start().ok());
    const quint32 me = quint32(::getuid());
    StrictProtocol::Request allow;
    allow.type = StrictProtocol::Request::Type::Allow;
    allow.uid = me;
    // The allow is handled as coming from uid 0, and the hold below as coming from the current
    // user, whom the allow names.
    service.handle(0, allow);
    StrictProtocol::Request hold;
    hold.type = StrictProtocol::Request::Type::Hold;
    hold.key = QStringLiteral("lock");
    hold.sites = {BlockedSite{{}, QStringLiteral("blocked.example.test"), true, {}}};
    hold.end = now.addSecs(3600);
    service.handle(me, hold);

    CommandRun shown = run(sources(socketPath, 1000), {});
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    // The end is formatted in Asia/Shanghai, the same zone as the calendar in sources, so the
    // expected "HH:mm" matches the command's output on any machine.
    const QString end = hold.end.toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Shanghai"))).toString(QStringLiteral("HH:mm"));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("严格模式服务：运行中\n")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("已允许使用严格模式")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("严格模式：保持到 ") + end + QStringLiteral("  lock  网站：blocked.example.test\n")))
        << shown.out.toStdString();
}
} // namespace
