// Navigates a real headless Chromium to blocked pages with the real agent running and reports
// how long each took to reach the block page and how long the blocked page was shown, then the
// agent's processor time and memory while it idles with one browser open.
//
//   time_to_block [runs] [idle seconds]

#include "Shared/ConfigurationStore.h"
#include "tests/EndToEnd/harness/AgentProcess.h"
#include "tests/EndToEnd/harness/BrowserControl.h"
#include "tests/EndToEnd/harness/ChromiumProcess.h"
#include "tests/EndToEnd/harness/LoopbackPageServer.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int fail(const QString& why)
{
    std::fprintf(stderr, "time_to_block: %s\n", why.toLocal8Bit().constData());
    return 1;
}

QString statistics(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) {
        const size_t index =
            std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
        return values[index];
    };
    return QStringLiteral("min %1  median %2  p95 %3  max %4 ms")
        .arg(values.front(), 0, 'f', 1)
        .arg(at(0.5), 0, 'f', 1)
        .arg(at(0.95), 0, 'f', 1)
        .arg(values.back(), 0, 'f', 1);
}

// utime + stime in clock ticks.
qint64 processorTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QByteArray statusField(qint64 pid, const QByteArray& name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name + ':')))
            return line.mid(name.size() + 1).simplified();
    }
    return {};
}

struct Committed
{
    qint64 blockedShownAt = -1;
    qint64 blockPageAt = -1;
};

// The first commits of the blocked address and of a block page after `since`.
Committed commitsSince(const BrowserControl& control, qsizetype since, const QString& blocked)
{
    Committed found;
    for (qsizetype i = since; i < control.navigations.size(); ++i) {
        const auto& navigation = control.navigations[i];
        if (found.blockedShownAt < 0 && navigation.url == blocked)
            found.blockedShownAt = navigation.at;
        if (found.blockPageAt < 0 && navigation.url.startsWith(QStringLiteral("data:text/html")))
            found.blockPageAt = navigation.at;
    }
    return found;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.value(1, QStringLiteral("50")).toInt();
    const int idleSeconds = arguments.value(2, QStringLiteral("30")).toInt();

    QTemporaryDir home;
    const QString configHome = home.path() + QStringLiteral("/config");
    const QString stateHome = home.path() + QStringLiteral("/state");
    BlockedSite site;
    site.id = QUuid::createUuid();
    site.domain = QStringLiteral("blocked.test");
    site.includesSubdomains = true;
    site.createdAt = QDateTime::currentDateTimeUtc();
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {site};
    snapshot.activation.isEnabled = true;
    snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
    if (const auto saved = ConfigurationStore(configHome + QStringLiteral("/tarnwall/configuration.json"))
                               .saveSnapshot(snapshot);
        !saved)
        return fail(saved.error());

    LoopbackPageServer pages;
    if (!pages.listen())
        return fail(QStringLiteral("no loopback port for the pages"));
    ChromiumProcess browser;
    if (const auto started = browser.start(); !started)
        return fail(started.error());
    BrowserControl control;
    if (const auto connected = control.connectTo(browser.port(), browser.browserPath()); !connected)
        return fail(connected.error());
    if (const auto attached = control.attachToFirstTab(); !attached)
        return fail(attached.error());
    AgentProcess agent;
    if (const auto started = agent.start(QStringLiteral(TARNWALL_AGENT_PATH), configHome, stateHome, false);
        !started)
        return fail(started.error());

    say(QStringLiteral("chromium %1 (process %2), agent process %3, %4 runs")
            .arg(ChromiumProcess::executable())
            .arg(browser.processId())
            .arg(agent.processId())
            .arg(runs));

    std::vector<double> toBlockPage;
    std::vector<double> shown;
    int requestsReachingServer = 0;
    for (int run = 0; run < runs; ++run) {
        // Start each run somewhere else in the agent's 250 ms period.
        if (!control.navigate(QStringLiteral("about:blank")))
            return fail(QStringLiteral("cannot reset the tab"));
        QTest::qWait(QRandomGenerator::global()->bounded(250));

        const QString blocked =
            pages.url(QStringLiteral("s%1.blocked.test").arg(run), QStringLiteral("/article"));
        const qsizetype since = control.navigations.size();
        const qsizetype requestsBefore = pages.requests.size();
        const qint64 started = control.clock().elapsed();
        if (const auto navigated = control.navigate(blocked); !navigated)
            return fail(navigated.error());
        if (!waitUntil([&] { return commitsSince(control, since, blocked).blockPageAt >= 0; }, 10000))
            return fail(QStringLiteral("run %1 never reached the block page").arg(run));
        const Committed committed = commitsSince(control, since, blocked);
        toBlockPage.push_back(static_cast<double>(committed.blockPageAt - started));
        if (committed.blockedShownAt >= 0)
            shown.push_back(static_cast<double>(committed.blockPageAt - committed.blockedShownAt));
        if (pages.requests.size() > requestsBefore)
            ++requestsReachingServer;
    }

    say(QStringLiteral("navigation to block page:   ") + statistics(toBlockPage));
    if (!shown.empty())
        say(QStringLiteral("blocked page on screen:     ") + statistics(shown) +
            QStringLiteral("  (%1 of %2 runs showed it)").arg(shown.size()).arg(runs));
    say(QStringLiteral("requests reaching the site: %1 of %2").arg(requestsReachingServer).arg(runs));

    // Idle: one browser, one tab on an allowed page that the agent reads four times a second.
    if (!control.navigate(pages.url(QStringLiteral("allowed.test"))))
        return fail(QStringLiteral("cannot open the allowed page"));
    QTest::qWait(2000);
    const qint64 ticksBefore = processorTicks(agent.processId());
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(idleSeconds * 1000);
    const qint64 ticks = processorTicks(agent.processId()) - ticksBefore;
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    const double cpuPercent =
        100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    say(QStringLiteral("agent idle, one browser:    CPU %1 % over %2 s, RSS %3, peak RSS %4")
            .arg(cpuPercent, 0, 'f', 2)
            .arg(seconds, 0, 'f', 0)
            .arg(QString::fromLatin1(statusField(agent.processId(), "VmRSS")))
            .arg(QString::fromLatin1(statusField(agent.processId(), "VmHWM"))));
    return 0;
}
