/*
 * Checks the strict-mode settings section in two situations: with no status watch it explains the
 * feature and shows the not-available state, and with a watch it mirrors the status the socket
 * reports. AnsweringServer listens on a socket path inside a temporary folder and replies to each
 * read with one encoded status, so StrictStatusWatch always gets the same answer. Each case builds
 * the server before the watch and creates the section before start(), so the section is connected
 * when the first status arrives. It then polls until the watch holds a status before reading
 * labels and buttons.
 */
#include "TarnwallApp/App/StrictModeSection.h"
#include "Shared/Strict/StrictStatusWatch.h"
#include "WaitUntil.h"

#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Answers every status request with the given line, as the service would.
class AnsweringServer
{
public:
    AnsweringServer(const QString& path, QByteArray answer) : m_answer(std::move(answer))
    {
        EXPECT_TRUE(m_server.listen(path));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            QLocalSocket* socket = m_server.nextPendingConnection();
            // Each readyRead discards what arrived and writes the answer once, so a watch that
            // asks again gets the same status again. The slot's context is the socket, so it goes
            // away with that connection.
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                socket->write(m_answer);
            });
        });
    }

private:
    QLocalServer m_server;
    QByteArray m_answer;
};

TEST(StrictModeSectionTest, SaysWhatStrictModeDoesAndWhereItStands)
{
    StrictModeSection missing(nullptr, QStringLiteral("alice"));
    const QString explanation = missing.findChild<QLabel*>(QStringLiteral("strictModeExplanation"))->text();
    // Every listed word must appear in the explanation text; the streamed word names the one that
    // was missing.
    for (const char* word : {"Chromium", "Firefox", "无痕窗口", "访客窗口", "所有账户", "不能提前结束"})
        EXPECT_TRUE(explanation.contains(QString::fromUtf8(word))) << word;
    EXPECT_EQ(missing.findChild<QLabel*>(QStringLiteral("strictModeState"))->text(),
              QStringLiteral("不可用：严格模式服务未安装或未运行"));
    // With a null watch nothing can ever be allowed, so the allow button stays hidden.
    EXPECT_TRUE(missing.findChild<QPushButton*>(QStringLiteral("strictModeAllowButton"))->isHidden());

    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/socket");
    AnsweringServer server(path, StrictProtocol::encodeStatus(StrictProtocol::Status{}));
    StrictStatusWatch watch(path);
    StrictModeSection available(&watch, QStringLiteral("alice"));
    watch.start();
    // Ends the test if no status ever arrives, since every check below reads the section's
    // reaction to one.
    ASSERT_TRUE(waitUntil([&] { return watch.status().has_value(); }));
    // A default-constructed Status yields the not-yet-enabled state, in which allow is offered and
    // deny is hidden.
    EXPECT_EQ(available.stateText(), QStringLiteral("可用，尚未为此用户开启"));
    EXPECT_FALSE(available.findChild<QPushButton*>(QStringLiteral("strictModeAllowButton"))->isHidden());
    EXPECT_TRUE(available.findChild<QPushButton*>(QStringLiteral("strictModeDenyButton"))->isHidden());
}

TEST(StrictModeSectionTest, TurningItOffIsOfferedOnlyWhileNoHoldRuns)
{
    StrictProtocol::HoldStatus hold;
    hold.key = QStringLiteral("lock");
    hold.end = QDateTime::currentDateTimeUtc().addSecs(3600);
    BlockedSite site;
    site.domain = QStringLiteral("example.com");
    hold.sites = {site};
    const struct
    {
        const char* name;
        QList<StrictProtocol::HoldStatus> holds;
        bool enabled;
    } cases[] = {{"allowed, nothing held", {}, true}, {"allowed, a lock held", {hold}, false}};
    for (const auto& c : cases) {
        // A new folder, server and watch per case keeps one case's socket from answering the next.
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/socket");
        StrictProtocol::Status status;
        status.allowed = true;
        status.holds = c.holds;
        AnsweringServer server(path, StrictProtocol::encodeStatus(status));
        StrictStatusWatch watch(path);
        StrictModeSection section(&watch, QStringLiteral("alice"));
        watch.start();
        ASSERT_TRUE(waitUntil([&] { return watch.status().has_value(); })) << c.name;
        const auto* deny = section.findChild<QPushButton*>(QStringLiteral("strictModeDenyButton"));
        EXPECT_TRUE(section.findChild<QPushButton*>(QStringLiteral("strictModeAllowButton"))->isHidden()) << c.name;
        EXPECT_FALSE(deny->isHidden()) << c.name;
        EXPECT_EQ(deny->isEnabled(), c.enabled) << c.name;
    }
}
} // namespace
