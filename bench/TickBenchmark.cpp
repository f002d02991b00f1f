#include "Engine/AccessibilityBlocker.h"
#include "Engine/URLDiscovery.h"
#include "Shared/DomainMatcher.h"
#include "tests/support/SimulatedDesktop.h"

#include <QCoreApplication>
#include <QStringList>

#include <QUuid>
#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

const QString kAddress = QStringLiteral("https://www.news.example.org/today?edition=1");

// Distinct domains, none covering kAddress except, when asked for, the last one.
QList<BlockedSite> makeRules(qsizetype count, bool lastMatches)
{
    QList<BlockedSite> rules;
    rules.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString domain = lastMatches && i == count - 1 ? QStringLiteral("example.org")
                                                             : QStringLiteral("site%1.example.com").arg(i);
        rules.append(BlockedSite{QUuid::createUuid(), domain, true, {}});
    }
    return rules;
}

struct Scene
{
    explicit Scene(qsizetype ruleCount, bool lastMatches = false)
        : rules(makeRules(ruleCount, lastMatches)), blocker(desktop.blockerPlatform())
    {
        desktop.bringToFront(
            desktop.launchBrowser(BrowserID::chrome, QStringLiteral("Google Chrome"), kAddress));
        // The provider hands out the owner's list, shared, as the programs do.
        blocker.start([this] { return rules; }, [this](const AccessibilityBlockerEvent&) { ++events; });
        blocker.stop();
    }

    // The simulated desktop keeps a record of every call; keep it from growing.
    void forget()
    {
        desktop.scriptHost().clearExecutedSources();
        desktop.browsers().clearCalls();
    }

    SimulatedDesktop desktop;
    QList<BlockedSite> rules;
    AccessibilityBlocker blocker;
    qint64 events = 0;
};

// The tab shows an address no rule covers: every rule is asked, then the tab is allowed.
void tickAllowing(benchmark::State& state)
{
    Scene scene(state.range(0));
    for (auto _ : state) {
        scene.blocker.tick();
        scene.forget();
    }
    state.counters["events/tick"] = double(scene.events) / double(state.iterations());
}

// Only the last rule covers the tab: every rule is asked, the block page is built and the tab
// redirected. The user goes back to the address before the next tick.
void tickBlocking(benchmark::State& state)
{
    Scene scene(state.range(0), true);
    for (auto _ : state) {
        scene.blocker.tick();
        scene.forget();
        scene.desktop.browsers().navigate(BrowserID::chrome, kAddress);
    }
    state.counters["events/tick"] = double(scene.events) / double(state.iterations());
}

// Automation refused: the address comes from a walk of 1,472 elements (nearly the whole
// budget) that meets the address bar last.
void tickWalking(benchmark::State& state)
{
    Scene scene(state.range(0));
    scene.desktop.browsers().fail(BrowserID::chrome, QStringLiteral("Not authorized"));
    SimulatedAccessibilityTree& ax = scene.desktop.accessibility();
    QList<AccessibilityElement> groups;
    for (int g = 0; g < 30; ++g) {
        QList<AccessibilityElement> texts;
        for (int t = 0; t < 48; ++t)
            texts.append(
                ax.createElement(QStringLiteral("AXStaticText"),
                                 {{QStringLiteral("AXValue"), QStringLiteral("Headline %1").arg(t)}}));
        groups.append(ax.createElement(QStringLiteral("AXGroup"), {{QStringLiteral("AXChildren"), texts}}));
    }
    groups.append(ax.createElement(QStringLiteral("AXTextField"), {{QStringLiteral("AXValue"), kAddress}}));
    const AccessibilityElement window =
        ax.createElement(QStringLiteral("AXWindow"), {{QStringLiteral("AXChildren"), groups}});
    ax.setAttribute(scene.desktop.applicationElement(scene.desktop.workspace().runningApplications().first()),
                    QStringLiteral("AXFocusedWindow"), window);
    for (auto _ : state) {
        scene.blocker.tick();
        scene.forget();
        ax.resetReadCounts();
    }
    state.counters["events/tick"] = double(scene.events) / double(state.iterations());
}

// The reference: what one inspection of an allowed tab cost before the rules were indexed.
// Per inspection it sorts and joins every domain for the summary and asks the rules one by
// one. Kept here to measure the product's tick against.
void naiveInspectionAllowing(benchmark::State& state)
{
    const QList<BlockedSite> owned = makeRules(state.range(0), false);
    qint64 allowed = 0;
    for (auto _ : state) {
        const QList<BlockedSite> rules = owned;
        QStringList domains;
        domains.reserve(rules.size());
        for (const BlockedSite& rule : rules)
            domains.append(rule.domain);
        std::sort(domains.begin(), domains.end());
        const QString summary = domains.join(QStringLiteral(", "));
        const QString host = *URLDiscovery::hostname(kAddress);
        const auto matched = std::find_if(rules.cbegin(), rules.cend(), [&host](const BlockedSite& rule) {
            return DomainMatcher::matches(host, rule);
        });
        if (matched == rules.cend()) {
            const QString message = QStringLiteral("[Google Chrome] allow host=") + host +
                                    QStringLiteral(", rules count=") + QString::number(rules.size()) +
                                    QStringLiteral(": ") + summary;
            benchmark::DoNotOptimize(message);
            ++allowed;
        }
    }
    state.counters["allowed/tick"] = double(allowed) / double(state.iterations());
}

} // namespace

BENCHMARK(naiveInspectionAllowing)->Arg(10)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickAllowing)->Arg(10)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickBlocking)->Arg(10)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(tickWalking)->Arg(10)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Log lines are still built, as in the programs, but not printed.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
