#include "TarnwallApp/Services/AccessibilityBlocker.h"
#include "tests/support/SimulatedDesktop.h"

#include <QCoreApplication>
#include <QUuid>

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

} // namespace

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
