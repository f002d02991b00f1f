#include "GuiFixture.h"

#include "Platform/linux/DevToolsBrowserAutomation.h"
#include "TarnwallApp/App/RootView.h"
#include "tests/Platform/FakeProc.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QThread>

namespace {

// The main window while the model's blocker looks at a browser that accepts connections and
// never answers anything.
class HungBrowserTest : public GuiTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_hung.listen(QHostAddress::LocalHost, 0));
        QFile port(m_profile.path() + QStringLiteral("/DevToolsActivePort"));
        ASSERT_TRUE(port.open(QIODevice::WriteOnly));
        port.write(QByteArray::number(m_hung.serverPort()) + "\n/devtools/browser/hung");
        port.close();
        m_proc.write(
            {.pid = 700,
             .arguments = {"/usr/lib/chromium/chromium", "--user-data-dir=" + m_profile.path().toLocal8Bit(),
                           "--remote-debugging-port=0"}});
        workspace->running = {
            RunningApplication{QStringLiteral("com.google.Chrome"), QStringLiteral("Chromium"), 700}};

        auto automation = std::make_shared<DevToolsBrowserAutomation>(
            workspace, DevToolsEndpointLocator(m_proc.root(), m_profile.path()));
        makeModel(BlockerPlatform{workspace, accessibility, automation, automation});
    }

    QTcpServer m_hung;
    FakeProc m_proc;
    QTemporaryDir m_profile;
};

TEST_F(HungBrowserTest, TheWindowKeepsHandlingEventsWhileTheBlockerLooksAtIt)
{
    loadedWith(enabledSnapshot());
    ASSERT_TRUE(model->hasStartedAccessibilityBlocker());
    ASSERT_FALSE(model->snapshot().effectiveBlockedSites(clock->now(), calendar).isEmpty());
    RootView view(*model, prompt, passwordStore, defaults);
    view.show();

    // Events count only when the window's own loop handles them: a wait on the browser inside a
    // nested loop would hold the user's input back all the while.
    const int baseLevel = QThread::currentThread()->loopLevel();
    QElapsedTimer sinceLast;
    sinceLast.start();
    qint64 longestStall = 0;
    int handled = 0;
    int handledInsideAWait = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        if (QThread::currentThread()->loopLevel() > baseLevel + 1) {
            ++handledInsideAWait;
            return;
        }
        longestStall = std::max(longestStall, sinceLast.restart());
        ++handled;
    });
    probe.start(10);
    // Long enough for a connection attempt to reach its limit and be tried again.
    QEventLoop loop;
    QTimer::singleShot(2 * DevToolsBrowser::kConnectLimit.count() + 500, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_GT(handled, 100);
    EXPECT_EQ(handledInsideAWait, 0);
    // 100 ms and less on a quiet machine; the margin is for a loaded one, far below the
    // 2 s a wait on the browser would cost.
    EXPECT_LT(longestStall, 250);
    RecordProperty("longestStallMs", static_cast<int>(longestStall));
    // The blocker did look, all along.
    EXPECT_TRUE(model->accessibilityBlocker().isMonitoring());
}

} // namespace
