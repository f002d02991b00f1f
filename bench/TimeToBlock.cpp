// Drives a real headless Chromium into blocked pages by every path a user has (typed address,
// link, form, redirect, new window, frame, a tab opened with its address) and reports per path
// how long it took to reach the block page and how many requests reached the site, with the
// poll loop alone and with navigation interception beside it; then the load time of allowed
// pages with no blocker, with interception by host patterns and with the catch-all pattern
// used beyond 250 rules; then the real agent's processor time and memory while it idles.
//
//   time_to_block [trials per path] [idle seconds] [loads]

#include "BenchFigures.h"
#include "Shared/ConfigurationStore.h"
#include "tests/EndToEnd/harness/AgentProcess.h"
#include "tests/EndToEnd/harness/BrowserControl.h"
#include "tests/EndToEnd/harness/ChromiumProcess.h"
#include "tests/EndToEnd/harness/LoopbackPageServer.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <vector>

#include <unistd.h>

using namespace BenchFigures;

namespace {

// Selects which record blockPageShownAt scans for a path. InTab reads the attached tab's own
// navigations. Elsewhere reads target changes, for paths whose block page appears in another
// target.
enum class Where
{
    InTab,
    Elsewhere
};

// One way a user can reach a blocked address. measurePaths runs each in turn, several trials per
// path, and prints one line for it.
struct Path
{
    // The label printed in the report. With its spaces and dots removed it also goes into each
    // trial's host, so distinct names keep the request counts of different paths apart.
    const char* name;
    // Starts from an allowed page rather than an empty tab.
    bool fromAllowedPage;
    Where shown;
    // Begins the navigation to the given blocked URL. False means the command itself failed, and
    // the trial then counts as missed.
    std::function<bool(BrowserControl&, LoopbackPageServer&, const QString&)> start;
};

// Only the truth of evaluate's result is kept. The value the script produces is not looked at.
bool script(BrowserControl& control, const QString& text)
{
    return static_cast<bool>(control.evaluate(text));
}

// Makes a JavaScript string literal without escaping anything, so the text must hold no double
// quote or backslash.
QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// Built once, on the first call, as a function-local static and shared by every run of
// measurePaths. The order here is the order of the report.
const std::vector<Path>& paths()
{
    static const std::vector<Path> all = {
        {"typed address", false, Where::InTab,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // A typed address: a plain navigation, started from about:blank.
             return static_cast<bool>(c.navigate(url));
         }},
        {"link", true, Where::InTab,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // The braces keep the const in a block, so running the script again in the same page
             // does not redeclare it.
             return script(c, QStringLiteral("{const a = document.createElement('a'); a.href = ") +
                                  quoted(url) + QStringLiteral("; document.body.append(a); a.click();}"));
         }},
        {"form post", true, Where::InTab,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // Submitting a form with method post makes the blocked request a POST instead of a
             // GET.
             return script(
                 c,
                 QStringLiteral("{const f = document.createElement('form'); f.method = 'post'; f.action = ") +
                     quoted(url) + QStringLiteral("; document.body.append(f); f.submit();}"));
         }},
        {"redirect", false, Where::InTab,
         [](BrowserControl& c, LoopbackPageServer& pages, const QString& url) {
             // Starts at start.test's /redirect. The blocked URL is percent-encoded so that its
             // own ? and / stay inside the to value. The tab reaches it only through what the page
             // server answers.
             return static_cast<bool>(c.navigate(pages.url(
                 QStringLiteral("start.test"),
                 QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(url)))));
         }},
        {"window.open", true, Where::Elsewhere,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // void makes the value of the expression undefined instead of the new window.
             return script(c, QStringLiteral("void window.open(") + quoted(url) + QStringLiteral(");"));
         }},
        {"iframe", true, Where::Elsewhere,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // The frame loads inside the allowed start page, so its block page is looked for
             // among target changes.
             return script(c, QStringLiteral("{const i = document.createElement('iframe'); i.src = ") +
                                  quoted(url) + QStringLiteral("; document.body.append(i);}"));
         }},
        {"tab opened with address", false, Where::Elsewhere,
         [](BrowserControl& c, LoopbackPageServer&, const QString& url) {
             // The DevTools command Target.createTarget opens a new target already pointed at the
             // URL, with no script in the attached tab.
             return static_cast<bool>(
                 c.call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url}}));
         }},
    };
    return all;
}

// Any data:text/html URL counts as the block page. No other test is made.
bool isBlockPage(const QString& url)
{
    return url.startsWith(QStringLiteral("data:text/html"));
}

// When a block page first showed after the marks, in the tab or in any other target.
qint64 blockPageShownAt(const BrowserControl& control, qsizetype navigationsSince, qsizetype changesSince,
                        Where where)
{
    // Scans the tab's navigations recorded from the mark on and returns the time stamp of the
    // first block-page URL. -1 means none yet, so the caller's wait keeps polling.
    if (where == Where::InTab) {
        for (qsizetype i = navigationsSince; i < control.navigations.size(); ++i) {
            if (isBlockPage(control.navigations[i].url))
                return control.navigations[i].at;
        }
        return -1;
    }
    // Marks taken before the start action keep block pages from earlier trials out of this scan.
    for (qsizetype i = changesSince; i < control.targetChanges.size(); ++i) {
        if (isBlockPage(control.targetChanges[i].url))
            return control.targetChanges[i].at;
    }
    return -1;
}

// Lets the event loop run for a while; always true.
bool pause(int ms)
{
    // The predicate never holds, so waitFor runs events for the whole ms and then times out.
    BrowserControl::waitFor([] { return false; }, ms);
    return true;
}

// True only when the navigate command succeeded and a load event newer than those already recorded
// arrived within 5 s.
bool openPage(BrowserControl& control, const QString& url)
{
    const qsizetype loadsBefore = control.loads.size();
    return control.navigate(url) &&
           BrowserControl::waitFor([&] { return control.loads.size() > loadsBefore; }, 5000);
}

// Owns one blocker process. Its destructor ends the process, so each scope in main finishes with
// its blocker before the next one starts.
struct Blocker
{
    QProcess process;

    // Passes the mode and the rule count as the blocker's two arguments. Its stderr is discarded.
    bool start(const QString& mode, int rules)
    {
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(TARNWALL_BENCH_BLOCKER_PATH), {mode, QString::number(rules)});
        // Waits up to 10 s for a first line of output or for an exit. The line counts as the ready
        // signal and is left unread.
        if (!waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
                       10000))
            return false;
        // Its first tick connects to the browser.
        pause(1000);
        // An exit during the wait or during the pause makes start return false.
        return process.state() == QProcess::Running;
    }
    ~Blocker()
    {
        // Asks the process to terminate, then waits at most 5 s for it to end.
        process.terminate();
        process.waitForFinished(5000);
    }
};

// Typed navigations to fresh allowed hosts: from the navigation to the page's load event.
QString allowedLoadTimes(BrowserControl& control, LoopbackPageServer& pages, int trials,
                         const QString& prefix, const QString& label)
{
    std::vector<double> times;
    for (int trial = 0; trial < trials; ++trial) {
        // Each trial first returns the tab to about:blank and waits for that load, so the timed
        // load starts clean.
        if (!openPage(control, QStringLiteral("about:blank")))
            return label + QStringLiteral(": cannot reset the tab");
        // A random pause of 0 to 99 ms spreads the start times across any periodic work in the
        // blocker.
        pause(QRandomGenerator::global()->bounded(100));
        const qsizetype loadsBefore = control.loads.size();
        // Taken from control.clock(), the same clock that stamps the recorded loads, so the two
        // can be subtracted.
        const qint64 started = control.clock().elapsed();
        // The host is the prefix plus the trial number, e.g. poll3.allowed.test for trial 3 of the
        // poll run, so every load meets a host not visited before.
        if (!control.navigate(pages.url(prefix + QString::number(trial) + QStringLiteral(".allowed.test"))))
            return label + QStringLiteral(": navigation failed");
        if (!BrowserControl::waitFor([&] { return control.loads.size() > loadsBefore; }, 5000))
            return label + QStringLiteral(": the page never loaded");
        // loads.last() is the newest load stamp, the one the wait just saw appear.
        times.push_back(static_cast<double>(control.loads.last() - started));
    }
    return QStringLiteral("allowed page load, %1: %2").arg(label, statistics(times));
}

// For each path, counts the trials in which any request reached the blocked host. Trials that
// never showed a block page within 3 s, or failed to start, count as missed. Trials that showed a
// chrome-error page are counted too.
void measurePaths(BrowserControl& control, LoopbackPageServer& pages, int trials, const QString& mode)
{
    say(QStringLiteral("-- %1").arg(mode));
    for (const Path& path : paths()) {
        std::vector<double> times;
        int reachedSite = 0;
        int missed = 0;
        int errorPages = 0;
        for (int trial = 0; trial < trials; ++trial) {
            // Closes tabs left by earlier trials, such as those from window.open and the new-tab
            // path.
            control.closeOtherTabs();
            const QString start = path.fromAllowedPage ? pages.url(QStringLiteral("start.test"))
                                                       : QStringLiteral("about:blank");
            // A start page that does not load counts as missed, and no time is recorded.
            if (!openPage(control, start)) {
                ++missed;
                continue;
            }
            // Start each trial somewhere else in the poll loop's 250 ms period.
            pause(QRandomGenerator::global()->bounded(250));
            // The host differs by trial and by path within a run, e.g. trial 4 of form post under
            // intercept gives t4-formpost.i.blocked.test. requestsFor can then tell this trial's
            // requests apart.
            const QString host =
                QStringLiteral("t%1-%2.%3.blocked.test")
                    .arg(trial)
                    .arg(QString::fromLatin1(path.name).remove(u' ').remove(u'.'))
                    .arg(mode == QStringLiteral("poll") ? QStringLiteral("p") : QStringLiteral("i"));
            const QString url = pages.url(host, QStringLiteral("/article"));
            // Marks taken before the start action: blockPageShownAt looks only past them, and
            // started shares the clock of the recorded stamps.
            const qsizetype navigationsSince = control.navigations.size();
            const qsizetype changesSince = control.targetChanges.size();
            const qint64 started = control.clock().elapsed();
            if (!path.start(control, pages, url)) {
                ++missed;
                continue;
            }
            qint64 shownAt = -1;
            // Polls for up to 3 s. The assignment inside the predicate keeps the found stamp in
            // shownAt once it is at least 0.
            BrowserControl::waitFor(
                [&] {
                    return (shownAt =
                                blockPageShownAt(control, navigationsSince, changesSince, path.shown)) >= 0;
                },
                3000);
            if (shownAt < 0)
                ++missed;
            else
                times.push_back(static_cast<double>(shownAt - started));
            // A further 150 ms lets late requests reach the server before it is asked.
            pause(150);
            // A trial counts once if the server saw at least one request for the host, however
            // many it saw.
            if (pages.requestsFor(host.toUtf8()) > 0)
                ++reachedSite;
            // Each trial adds at most one error page: the first chrome-error: navigation after the
            // mark.
            for (qsizetype i = navigationsSince; i < control.navigations.size(); ++i) {
                if (control.navigations[i].url.startsWith(QStringLiteral("chrome-error:"))) {
                    ++errorPages;
                    break;
                }
            }
        }
        // A field width of -24 left-aligns the path name in 24 characters, so the columns line up.
        say(QStringLiteral("%1 | %2 | requests reached the site in %3 of %4 | no block page within 3 s: %5 | "
                           "error page shown: %6")
                .arg(QString::fromLatin1(path.name), -24)
                .arg(statistics(times))
                .arg(reachedSite)
                .arg(trials)
                .arg(missed)
                .arg(errorPages));
    }
    // Leaves only the attached tab for whatever runs next.
    control.closeOtherTabs();
}

} // namespace

// Runs three blocker setups in order, each in its own scope so its Blocker ends before the next
// one starts. Unless loads was given, it then measures the real agent while idle.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Both figures default to 30. toInt turns an unreadable value into 0.
    const int trials = arguments.value(1, QStringLiteral("30")).toInt();
    const int idleSeconds = arguments.value(2, QStringLiteral("30")).toInt();
    // "loads": only the allowed pages' load times, for a closer look at a few milliseconds.
    const bool loadsOnly = arguments.value(3) == QStringLiteral("loads");

    LoopbackPageServer pages;
    if (!pages.listen())
        return fail(QStringLiteral("no loopback port for the pages"));
    ChromiumProcess browser;
    // Each step needs the one before it: the running browser gives the port, and the connection is
    // needed to attach to the tab and to watch targets.
    if (const auto started = browser.start(); !started)
        return fail(started.error());
    BrowserControl control;
    if (const auto connected = control.connectTo(browser.port(), browser.browserPath()); !connected)
        return fail(connected.error());
    if (const auto attached = control.attachToFirstTab(); !attached)
        return fail(attached.error());
    if (const auto watched = control.watchTargets(); !watched)
        return fail(watched.error());
    say(QStringLiteral("chromium %1, %2 trials per path").arg(ChromiumProcess::executable()).arg(trials));

    // The baseline, with no blocker running. The prefix none keeps its hosts apart from the hosts
    // of later runs.
    say(allowedLoadTimes(control, pages, trials, QStringLiteral("none"), QStringLiteral("no blocker")));
    {
        Blocker blocker;
        if (!blocker.start(QStringLiteral("poll"), 1))
            return fail(QStringLiteral("the blocker did not start"));
        say(allowedLoadTimes(control, pages, trials, QStringLiteral("poll"),
                             QStringLiteral("poll loop alone, 1 rule")));
        if (!loadsOnly)
            measurePaths(control, pages, trials, QStringLiteral("poll"));
    }
    {
        Blocker blocker;
        if (!blocker.start(QStringLiteral("intercept"), 1))
            return fail(QStringLiteral("the blocker did not start"));
        say(allowedLoadTimes(control, pages, trials, QStringLiteral("hosts"),
                             QStringLiteral("interception by host patterns, 1 rule")));
        if (!loadsOnly)
            measurePaths(control, pages, trials, QStringLiteral("intercept"));
    }
    {
        Blocker blocker;
        // The same intercept mode with 1000 rules. The prefix all gives this run hosts of its own.
        if (!blocker.start(QStringLiteral("intercept"), 1000))
            return fail(QStringLiteral("the blocker did not start"));
        say(allowedLoadTimes(control, pages, trials, QStringLiteral("all"),
                             QStringLiteral("interception of every document, 1000 rules")));
        if (!loadsOnly)
            measurePaths(control, pages, trials, QStringLiteral("intercept-1000"));
    }

    // With loads, the idle measurement is skipped.
    if (loadsOnly)
        return 0;

    // Idle: the real agent, one browser, one tab on an allowed page that it reads four times a
    // second.
    QTemporaryDir home;
    // Both homes lie under a temporary directory that is removed when home goes out of scope.
    const QString configHome = home.path() + QStringLiteral("/config");
    const QString stateHome = home.path() + QStringLiteral("/state");
    // One rule, blocked.test with its subdomains, gives the agent something to enforce while the
    // tab sits on allowed.test, which the rule does not match.
    BlockedSite site;
    site.id = QUuid::createUuid();
    site.domain = QStringLiteral("blocked.test");
    site.includesSubdomains = true;
    site.createdAt = QDateTime::currentDateTimeUtc();
    BlockConfigurationSnapshot snapshot;
    snapshot.sites = {site};
    snapshot.activation.isEnabled = true;
    snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
    // Saved before the agent starts, under the configuration home the agent is given.
    if (const auto saved = ConfigurationStore(configHome + QStringLiteral("/tarnwall/configuration.json"))
                               .saveSnapshot(snapshot);
        !saved)
        return fail(saved.error());
    AgentProcess agent;
    if (const auto started = agent.start(QStringLiteral(TARNWALL_AGENT_PATH), configHome, stateHome, false);
        !started)
        return fail(started.error());
    if (!control.navigate(pages.url(QStringLiteral("allowed.test"))))
        return fail(QStringLiteral("cannot open the allowed page"));
    // Two seconds of settling before the first sample keep start-up work out of the idle figure.
    QTest::qWait(2000);
    const qint64 ticksBefore = processorTicks(agent.processId());
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(idleSeconds * 1000);
    const qint64 ticks = processorTicks(agent.processId()) - ticksBefore;
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    // Ticks divided by clock ticks per second give processor seconds, which are then divided by
    // wall seconds. E.g. 30 ticks at 100 per second over 30 s gives 1 %.
    const double cpuPercent =
        100.0 * static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    // VmRSS and VmHWM are the current and peak resident sizes from the process status.
    say(QStringLiteral("agent idle, one browser:    CPU %1 % over %2 s, RSS %3, peak RSS %4")
            .arg(cpuPercent, 0, 'f', 2)
            .arg(seconds, 0, 'f', 0)
            .arg(QString::fromLatin1(statusField(agent.processId(), "VmRSS")))
            .arg(QString::fromLatin1(statusField(agent.processId(), "VmHWM"))));
    return 0;
}
