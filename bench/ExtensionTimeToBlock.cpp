// Tarnwall's extension in a real Chromium beside the DevTools route, in one run: per path into
// a blocked page (typed address, link, redirect) the time until the block page is committed and
// the requests that reached the site; then the agent's and the native host's processor time
// while one connected browser idles; then pushing 100,000 sites to the browser.
//
//   extension_time_to_block [trials per path] [idle seconds]

#include "BenchFigures.h"
#include "Browsers/BrowserConnector.h"
#include "Browsers/ExtensionIdentity.h"
#include "Platform/linux/DevToolsActivePort.h"
#include "Shared/ActivityLogStore.h"
#include "Shared/BrowserCatalog.h"
#include "Shared/ConfigurationStore.h"
#include "tests/EndToEnd/harness/AgentProcess.h"
#include "tests/EndToEnd/harness/BrowserControl.h"
#include "tests/EndToEnd/harness/ChromiumProcess.h"
#include "tests/EndToEnd/harness/LoopbackPageServer.h"
#include "tests/EndToEnd/harness/ProcessTree.h"
#include "tests/EndToEnd/harness/UserChromium.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <functional>

#include <unistd.h>

using namespace BenchFigures;

namespace {

// Waits the full ms, because the predicate given to BrowserControl::waitFor is never true; it
// always returns true, so it can sit inside a condition.
bool pause(int ms)
{
    BrowserControl::waitFor([] { return false; }, ms);
    return true;
}

// Each part of the run gets its own Home, so one part's configuration, activity log and host
// announcements are never read by another; startExtensionBrowser points the XDG variables at these
// folders.
struct Home
{
    QTemporaryDir dir;
    QString configHome() const { return dir.path() + QStringLiteral("/config"); }
    QString stateHome() const { return dir.path() + QStringLiteral("/state"); }
    QString runtime() const { return dir.path() + QStringLiteral("/run"); }
    QString activityLog() const { return stateHome() + QStringLiteral("/tarnwall/activity-log.json"); }

    // Writes blocked.test first, then sites minus one bulk names: save(1) lists blocked.test
    // alone, while save(100000) adds s1 to s99999.bulk.test, which is why the last site is s99999.
    // Blocking is switched on in both cases.
    Result<void> save(int sites) const
    {
        BlockConfigurationSnapshot snapshot;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        snapshot.sites.append({QUuid::createUuid(), QStringLiteral("blocked.test"), true, now});
        for (int i = 1; i < sites; ++i)
            snapshot.sites.append({QUuid::createUuid(), QStringLiteral("s%1.bulk.test").arg(i), true, now});
        snapshot.activation.isEnabled = true;
        snapshot.activation.updatedAt = now;
        return ConfigurationStore(configHome() + QStringLiteral("/tarnwall/configuration.json"))
            .saveSnapshot(snapshot);
    }

    // Reads the log file afresh on each call; it is false when the entries cannot be read or when
    // no entry has exactly this hostname.
    bool isRecorded(const QString& host) const
    {
        const auto entries = ActivityLogStore(ActivityLogStore::kDefaultMaxEntries, activityLog()).entries();
        return entries && std::any_of(entries->cbegin(), entries->cend(),
                                      [&](const BlockActivity& entry) { return entry.hostname == host; });
    }

    // The native host's process, from its announcement.
    qint64 hostProcess() const
    {
        const QStringList hosts =
            QDir(runtime() + QStringLiteral("/tarnwall/browser-hosts")).entryList(QDir::Files);
        // The first file name in browser-hosts is read as a process id. With no file the result is
        // 0, and a name that is not a number also gives 0, because toLongLong returns 0 for it.
        return hosts.isEmpty() ? 0 : hosts.first().toLongLong();
    }
};

struct Path
{
    const char* name;
    bool fromAllowedPage;
    std::function<bool(BrowserControl&, LoopbackPageServer&, const QString&)> start;
};

const std::vector<Path>& paths()
{
    static const std::vector<Path> all = {
        {"typed address", false,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             return bool(c.navigate(url));
         }},
        {"link", true,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // Appends an anchor to the current page's body and clicks it, so the navigation
             // starts from the page rather than from the address bar.
             return bool(c.evaluate(QStringLiteral("{const a = document.createElement('a'); a.href = \"") +
                                    url + QStringLiteral("\"; document.body.append(a); a.click();}")));
         }},
        {"redirect", false,
         [](BrowserControl& c, LoopbackPageServer& pages, const QString& url) {
             // Asks start.test's /redirect handler to send the tab on to the target, which is
             // percent-encoded into the query.
             return bool(c.navigate(pages.url(QStringLiteral("start.test"),
                                              QStringLiteral("/redirect?to=") +
                                                  QString::fromLatin1(QUrl::toPercentEncoding(url)))));
         }},
    };
    return all;
}

// For each path, a trial loads the start page and waits a random pause. It then opens a host used
// by no other trial and times how long the block page takes to commit. Afterwards it counts
// whether any request for that host reached the page server; this count is kept even when the
// block page did appear.
void measurePaths(BrowserControl& control, LoopbackPageServer& pages, int trials, const QString& route,
                  const QString& blockPagePrefix)
{
    say(QStringLiteral("-- %1").arg(route));
    for (const Path& path : paths()) {
        std::vector<double> times;
        int reachedSite = 0;
        int missed = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const QString start = path.fromAllowedPage ? pages.url(QStringLiteral("start.test"))
                                                       : QStringLiteral("about:blank");
            // A new entry in loads must appear within 5 s; otherwise the trial counts as missed
            // before any time is taken.
            const qsizetype loadsBefore = control.loads.size();
            if (!control.navigate(start) ||
                !BrowserControl::waitFor([&] { return control.loads.size() > loadsBefore; }, 5000)) {
                ++missed;
                continue;
            }
            // bounded(250) gives 0 to 249 ms, so trials do not start in step with any periodic
            // work in the browser or agent.
            pause(QRandomGenerator::global()->bounded(250));
            // The host is unique per trial, path and route: for trial 0, the link path and the
            // extension route it is t0-link.ext.blocked.test. Because of this, requestsFor never
            // counts an earlier trial's hits.
            const QString host = QStringLiteral("t%1-%2.%3.blocked.test")
                                     .arg(trial)
                                     .arg(QString::fromLatin1(path.name).remove(u' '))
                                     .arg(route.left(3));
            // Only navigations recorded after this index are searched, so earlier block pages are
            // not mistaken for this trial's.
            const qsizetype since = control.navigations.size();
            // Taken from control's clock, the same one whose navigation times shownAt is read
            // from, so the difference is in one time base.
            const qint64 started = control.clock().elapsed();
            if (!path.start(control, pages, pages.url(host, QStringLiteral("/article")))) {
                ++missed;
                continue;
            }
            qint64 shownAt = -1;
            BrowserControl::waitFor(
                [&] {
                    for (qsizetype i = since; i < control.navigations.size(); ++i) {
                        if (control.navigations[i].url.startsWith(blockPagePrefix)) {
                            shownAt = control.navigations[i].at;
                            return true;
                        }
                    }
                    return false;
                },
                3000);
            // On a miss it prints each URL committed since the start, cut to 90 characters, and
            // what the tab shows, or why that could not be read.
            if (shownAt < 0) {
                ++missed;
                QStringList seen;
                for (qsizetype i = since; i < control.navigations.size(); ++i)
                    seen.append(control.navigations[i].url.left(90));
                const auto current = control.currentURL();
                say(QStringLiteral("   missed %1: committed [%2], tab shows %3")
                        .arg(host, seen.join(QStringLiteral(", ")),
                             current ? current.value().left(90) : current.error()));
            } else
                times.push_back(double(shownAt - started));
            // Gives requests that slipped past the block 150 ms to reach the server before they
            // are counted.
            pause(150);
            if (pages.requestsFor(host.toUtf8()) > 0)
                ++reachedSite;
        }
        // A field width of -14 left-aligns the path name in 14 columns. statistics prints "-" when
        // no trial showed the block page.
        say(QStringLiteral("%1 | %2 | requests reached the site in %3 of %4 | no block page within 3 s: %5")
                .arg(QString::fromLatin1(path.name), -14)
                .arg(statistics(times))
                .arg(reachedSite)
                .arg(trials)
                .arg(missed));
    }
}

// Ticks divided by ticks per second give processor seconds, and dividing by wall seconds gives a
// share of one core: 60 ticks at 100 per second over 60 s is 1%.
double cpuPercent(qint64 ticks, double seconds)
{
    return 100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds;
}

// Sums VmRSS over the root and every descendant, taking the first space-separated word as
// kilobytes; a field that is not a number adds 0.
qint64 treeRssKilobytes(qint64 root)
{
    qint64 total = 0;
    QList<qint64> processes = ProcessTree::descendants(root);
    processes.append(root);
    for (qint64 pid : std::as_const(processes))
        total += statusField(pid, "VmRSS").split(' ').value(0).toLongLong();
    return total;
}

// The extension browser: connected for a fresh home, started as a user would.
Result<void> startExtensionBrowser(const Home& home, UserChromium& browser, const QStringList& extra)
{
    // These variables are set before the browser starts, so the browser and anything it launches
    // use this home.
    qputenv("XDG_CONFIG_HOME", home.configHome().toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.stateHome().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.runtime().toLocal8Bit());
    QDir().mkpath(home.runtime());
    // Restricts the runtime folder to its owner, as the XDG base directory specification requires
    // of XDG_RUNTIME_DIR.
    QFile::setPermissions(home.runtime(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Connecting happens before the browser starts, so its first launch already finds the
    // extension set up in this configuration home.
    const BrowserConnector connector(home.configHome(),
                                     ExtensionFiles::locate(QCoreApplication::applicationDirPath()));
    if (const Result<void> connected = connector.connect(*BrowserCatalog::find(QStringLiteral("chromium")));
        !connected)
        return connected;
    return browser.start(home.dir.path(), home.configHome(), QStringLiteral("about:blank"), extra);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // A missing argument falls back to 30 trials and 60 idle seconds, while a non-numeric one
    // becomes 0.
    const int trials = arguments.value(1, QStringLiteral("30")).toInt();
    const int idleSeconds = arguments.value(2, QStringLiteral("60")).toInt();
    // Any commit whose URL starts with this address counts as the extension's block page.
    const QString extensionPage = ExtensionIdentity::origin() + QStringLiteral("block.html");

    // One page server answers every host in all three parts; only the trial hosts tell the routes
    // apart.
    LoopbackPageServer pages;
    if (!pages.listen())
        return fail(QStringLiteral("no loopback port for the pages"));
    say(QStringLiteral("chromium %1, %2 trials per path").arg(ChromiumProcess::executable()).arg(trials));

    // The extension route, watched through a debugging port that only this benchmark uses.
    {
        Home home;
        if (const auto saved = home.save(1); !saved)
            return fail(saved.error());
        UserChromium browser;
        if (const auto started =
                startExtensionBrowser(home, browser, {QStringLiteral("--remote-debugging-port=0")});
            !started)
            return fail(started.error());
        std::optional<DevToolsEndpoint> endpoint;
        // With --remote-debugging-port=0, Chromium picks a port and writes it with the browser
        // path into DevToolsActivePort in its profile folder. The loop polls that file for up to
        // 20 s until it parses.
        waitUntil(
            [&] {
                QFile file(home.configHome() + QStringLiteral("/chromium/DevToolsActivePort"));
                if (file.open(QIODevice::ReadOnly)) {
                    if (const auto parsed = DevToolsActivePort::parse(file.readAll()))
                        endpoint = parsed.value();
                }
                return endpoint.has_value();
            },
            20000);
        if (!endpoint)
            return fail(QStringLiteral("the extension browser announced no debugging port"));
        BrowserControl control;
        if (const auto connected = control.connectTo(endpoint->port, endpoint->browserPath); !connected)
            return fail(connected.error());
        if (const auto attached = control.attachToFirstTab(); !attached)
            return fail(attached.error());
        // Ready once a blocked address is held: the extension is installed and has its rules.
        const bool ready = waitUntil(
            [&] {
                const qsizetype since = control.navigations.size();
                control.navigate(pages.url(QStringLiteral("warm.blocked.test")));
                pause(300);
                for (qsizetype i = since; i < control.navigations.size(); ++i) {
                    if (control.navigations[i].url.startsWith(extensionPage))
                        return true;
                }
                return false;
            },
            30000);
        if (!ready)
            return fail(QStringLiteral("the extension never held a blocked address"));
        measurePaths(control, pages, trials, QStringLiteral("extension"), extensionPage);
    }

    // The DevTools route: the agent and a browser started with the debugging switch.
    {
        // This block's Home, browser, control and agent are destroyed at its closing brace, before
        // the last part starts.
        Home home;
        if (const auto saved = home.save(1); !saved)
            return fail(saved.error());
        ChromiumProcess browser;
        if (const auto started = browser.start(); !started)
            return fail(started.error());
        BrowserControl control;
        if (const auto connected = control.connectTo(browser.port(), browser.browserPath()); !connected)
            return fail(connected.error());
        if (const auto attached = control.attachToFirstTab(); !attached)
            return fail(attached.error());
        AgentProcess agent;
        if (const auto started =
                agent.start(QStringLiteral(TARNWALL_AGENT_PATH), home.configHome(), home.stateHome(), false);
            !started)
            return fail(started.error());
        // Gives the agent 1.5 s after it starts before the first trial is timed.
        pause(1500);
        // On this route a commit to any data:text/html URL counts as the block page.
        measurePaths(control, pages, trials, QStringLiteral("debugging switch, interception"),
                     QStringLiteral("data:text/html"));
    }

    // Idle, then 100,000 sites: the browser as a user runs it, the agent beside it.
    Home home;
    // This browser runs without a debugging port, so nothing of the benchmark's own watching adds
    // to the idle figures.
    if (const auto saved = home.save(1); !saved)
        return fail(saved.error());
    UserChromium browser;
    if (const auto started = startExtensionBrowser(home, browser, {}); !started)
        return fail(started.error());
    // The native host's announcement file shows that the extension has connected its host.
    if (!waitUntil([&] { return home.hostProcess() != 0; }, 30000))
        return fail(QStringLiteral("the native host never started"));
    AgentProcess agent;
    if (const auto started =
            agent.start(QStringLiteral(TARNWALL_AGENT_PATH), home.configHome(), home.stateHome(), false);
        !started)
        return fail(started.error());
    // Opens an allowed page and lets things settle for 3 s, so start-up work is not counted as
    // idle.
    browser.open(pages.url(QStringLiteral("allowed.test")));
    pause(3000);
    // The host's process id is read once, and both readings of its ticks use it.
    const qint64 host = home.hostProcess();
    const qint64 agentBefore = processorTicks(agent.processId());
    const qint64 hostBefore = processorTicks(host);
    QElapsedTimer wall;
    wall.start();
    pause(idleSeconds * 1000);
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double agentCpu = cpuPercent(processorTicks(agent.processId()) - agentBefore, seconds);
    const double hostCpu = cpuPercent(processorTicks(host) - hostBefore, seconds);
    say(QStringLiteral("idle, one connected browser, %1 s: agent %2 %, host %3 %, together %4 % of a core; "
                       "host RSS %5")
            .arg(seconds, 0, 'f', 0)
            .arg(agentCpu, 0, 'f', 3)
            .arg(hostCpu, 0, 'f', 3)
            .arg(agentCpu + hostCpu, 0, 'f', 3)
            .arg(QString::fromLatin1(statusField(host, "VmRSS"))));
    // From here the agent no longer runs, so only the browser and its host are left to act on the
    // new list.
    agent.stop();

    // An open tab on the last site, then the list grows to 100,000 sites.
    const QString last = QStringLiteral("s99999.bulk.test");
    // The tab on the last site loads before the list grows; the wait for a request at the page
    // server shows that it was open while still allowed.
    browser.open(pages.url(last));
    if (!waitUntil([&] { return pages.requestsFor(last.toUtf8()) > 0; }, 10000))
        return fail(QStringLiteral("the open tab never loaded"));
    const qint64 rssBefore = treeRssKilobytes(browser.processId());
    QElapsedTimer pushed;
    pushed.start();
    // Rewriting the configuration with 100,000 sites starts the clock. saveMs covers only the file
    // write, and openTabMs lasts until the activity log records the already open tab.
    if (const auto saved = home.save(100000); !saved)
        return fail(saved.error());
    const qint64 saveMs = pushed.elapsed();
    if (!waitUntil([&] { return home.isRecorded(last); }, 60000))
        return fail(QStringLiteral("the open tab of the last site was never sent to the block page"));
    const qint64 openTabMs = pushed.elapsed();
    // New navigations are held once the browser has applied the rules: probe fresh hosts.
    qint64 heldMs = -1;
    int probesThrough = 0;
    for (int probe = 0; probe < 200 && heldMs < 0; ++probe) {
        const QString host = QStringLiteral("p%1.s50000.bulk.test").arg(probe);
        browser.open(pages.url(host));
        if (waitUntil([&] { return home.isRecorded(host); }, 3000) && pages.requestsFor(host.toUtf8()) == 0)
            heldMs = pushed.elapsed();
        else
            ++probesThrough;
    }
    say(QStringLiteral(
            "100,000 sites: saved in %1 ms; an open tab of a listed site on the block page after %2 ms; "
            "new navigations held by the browser after %3 ms (%4 probes reached the site first); "
            "browser RSS %5 MB before, %6 MB after; host RSS %7")
            .arg(saveMs)
            .arg(openTabMs)
            .arg(heldMs)
            .arg(probesThrough)
            .arg(rssBefore / 1024)
            .arg(treeRssKilobytes(browser.processId()) / 1024)
            .arg(QString::fromLatin1(statusField(home.hostProcess(), "VmRSS"))));
    return 0;
}
