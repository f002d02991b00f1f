/*
 * Tests StrictPolicyRoute's two judgements on a running browser: reaches, when the browser started
 * after its policy file was written, and needsRestart, when it started before. The fixture injects
 * a holding flag, a wall clock, a boot clock, a temporary folder standing in for the file system
 * root, and a FakeProc root. writePolicy gives a file a modification time some seconds before
 * kNow, and started records a process launched some seconds before kNow. The route then compares
 * the two for the browser's identifier.
 */
#include "FakeProc.h"
#include "ManualBootClock.h"
#include "ManualClock.h"
#include "Platform/linux/StrictPolicyRoute.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QDateTime kNow = QDateTime::currentDateTimeUtc();

// The policies as the service writes them, and an administrator's own file beside them.
const QByteArray kFirefoxHeld =
    R"({"policies":{"DisablePrivateBrowsing":true,"WebsiteFilter":{"Block":["*://blocked.test/*"]}}})";
// Only the held file counts for Firefox: the same path holding an administrator's own policies
// yields neither judgement, as the cases show.
const QByteArray kFirefoxAdministrators = R"({"policies":{"DisableTelemetry":true}})";

class StrictPolicyRouteTest : public ::testing::Test
{
protected:
    StrictPolicyRouteTest()
    {
        // The boot clock agrees with the fake /proc's boot, 100,000 s before now.
        m_bootClock->advanceMilliseconds(100'000'000 - m_bootClock->elapsedMs());
        StrictPolicyRoute::Dependencies dependencies;
        // Read on every call, so a case that clears m_holding changes the route's answers from
        // then on.
        dependencies.holding = [this] { return m_holding; };
        dependencies.clock = m_clock;
        dependencies.bootClock = m_bootClock;
        dependencies.fileRoot = m_files.path();
        dependencies.procRoot = m_proc.root();
        m_route = std::make_unique<StrictPolicyRoute>(std::move(dependencies));
    }

    // Writes a policy file `agoSeconds` before now.
    void writePolicy(const QString& path, const QByteArray& bytes, qint64 agoSeconds)
    {
        // The path is appended to the temporary root, so the /etc paths never touch the real
        // system.
        const QString full = m_files.path() + path;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(kNow.addSecs(-agoSeconds), QFileDevice::FileModificationTime));
    }

    RunningApplication started(qint64 pid, const char* identifier, qint64 agoSeconds)
    {
        m_proc.write({.pid = pid, .arguments = {"browser"}, .started = kNow.addSecs(-agoSeconds)});
        return RunningApplication{QString::fromLatin1(identifier), QStringLiteral("Browser"), pid};
    }

    QTemporaryDir m_files;
    FakeProc m_proc;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(kNow);
    std::shared_ptr<ManualBootClock> m_bootClock = std::make_shared<ManualBootClock>();
    bool m_holding = true;
    std::unique_ptr<StrictPolicyRoute> m_route;
};

// Cases run in order on one fixture, so an arrange that does nothing keeps the file an earlier
// case wrote. With the policy written 60 s ago, a browser started 120 s ago needs a restart and
// one started 30 s ago is reached. Chromium's file counts even when it holds just {}, and browsers
// without a route get neither answer.
TEST_F(StrictPolicyRouteTest, JudgesEachBrowserByWhenItStartedAgainstItsPolicy)
{
    const QString firefoxFile = QStringLiteral("/etc/firefox/policies/policies.json");
    const QString chromiumFile = QStringLiteral("/etc/chromium/policies/managed/tarnwall-strict.json");
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        const char* identifier;
        qint64 startedAgoSeconds;
        bool reaches;
        bool needsRestart;
    } cases[] = {
        {"Firefox ESR started before the policy", [&] { writePolicy(firefoxFile, kFirefoxHeld, 60); },
         "org.mozilla.firefox-esr", 120, false, true},
        {"Firefox ESR started after it", [] {}, "org.mozilla.firefox-esr", 30, true, false},
        {"Firefox under its own name reads the same file", [] {}, "org.mozilla.firefox", 120, false, true},
        {"a browser with no policy route", [] {}, "com.vivaldi.Vivaldi", 30, false, false},
        {"an administrator's own policies hold no lock",
         [&] { writePolicy(firefoxFile, kFirefoxAdministrators, 60); }, "org.mozilla.firefox-esr", 120, false,
         false},
        {"Chromium started before its file",
         [&] { writePolicy(chromiumFile, "{}", 60); }, "org.chromium.Chromium", 120, false, true},
        {"Chromium started after it", [] {}, "org.chromium.Chromium", 30, true, false},
        {"Chrome reads another folder", [] {}, "com.google.Chrome", 30, false, false},
        {"nothing while this user holds no lock",
         [&] {
             writePolicy(firefoxFile, kFirefoxHeld, 60);
             m_holding = false;
         },
         "org.mozilla.firefox-esr", 120, false, false},
    };
    // Each case gets a fresh pid so no earlier process record is reused.
    qint64 pid = 100;
    for (const auto& c : cases) {
        c.arrange();
        const RunningApplication browser = started(++pid, c.identifier, c.startedAgoSeconds);
        EXPECT_EQ(m_route->reaches(browser), c.reaches) << c.name;
        EXPECT_EQ(m_route->needsRestart(browser), c.needsRestart) << c.name;
    }
}

TEST_F(StrictPolicyRouteTest, SettingTheWallClockAfterwardsChangesNoJudgement)
{
    writePolicy(QStringLiteral("/etc/firefox/policies/policies.json"), kFirefoxHeld, 60);
    const RunningApplication before = started(41, "org.mozilla.firefox-esr", 120);
    const RunningApplication after = started(42, "org.mozilla.firefox-esr", 30);
    ASSERT_TRUE(m_route->needsRestart(before));
    ASSERT_TRUE(m_route->reaches(after));

    // An hour back: the policy file would now look written in the future.
    m_clock->advanceSeconds(-3600);
    m_bootClock->advanceMilliseconds(1000);
    // With the wall clock at kNow − 3600 s, the file's time of kNow − 60 s lies 3540 s ahead of
    // it, while the boot clock has moved one second forward; both judgements still stay as they
    // were.
    EXPECT_TRUE(m_route->needsRestart(before));
    EXPECT_FALSE(m_route->needsRestart(after));
    EXPECT_TRUE(m_route->reaches(after));
}

} // namespace
