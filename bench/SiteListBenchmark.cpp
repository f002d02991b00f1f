// The main window with large block lists: showing it, and what one added site costs the model,
// the store and the website list. Offscreen, with the configuration held in memory so that the
// store's own cost is measured apart (saveSnapshot), and once on disk to see how long the window
// stalls while a save runs on the model's worker (addSiteSavedToDisk, counter longest_stall_ms).
#include "Shared/ConfigurationCodec.h"
#include "TarnwallApp/App/PasswordStore.h"
#include "TarnwallApp/App/RootView.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "tests/support/InMemoryUserDefaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedPasswordPrompt.h"
#include "tests/support/SimulatedDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-02T02:00:00Z"), Qt::ISODate);

BlockConfigurationSnapshot makeSnapshot(qsizetype count)
{
    BlockConfigurationSnapshot snapshot;
    snapshot.sites.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        snapshot.sites.append(
            BlockedSite{QUuid::createUuid(), QStringLiteral("site%1.example.com").arg(i), true, kStart});
    snapshot.activation.updatedAt = kStart;
    return snapshot;
}

class MemoryStore : public ConfigurationStore
{
public:
    explicit MemoryStore(BlockConfigurationSnapshot snapshot) : m_snapshot(std::move(snapshot)) {}
    Result<BlockConfigurationSnapshot> loadSnapshot() override { return m_snapshot; }
    Result<Saved> saveEdited(const BlockConfigurationSnapshot& snapshot,
                             const QList<ConfigurationEdit>&) override
    {
        m_snapshot = snapshot;
        return Saved{snapshot, false};
    }

private:
    BlockConfigurationSnapshot m_snapshot;
};

struct Scene
{
    enum class Storage
    {
        Memory,
        Disk
    };

    explicit Scene(qsizetype count, Storage storage = Storage::Memory)
    {
        AppViewModel::Dependencies dependencies;
        if (storage == Storage::Memory) {
            dependencies.store = std::make_unique<MemoryStore>(makeSnapshot(count));
        } else {
            const QString path = folder.filePath(QStringLiteral("configuration.json"));
            if (!ConfigurationStore(path).saveSnapshot(makeSnapshot(count)).ok())
                qFatal("cannot write the configuration");
            dependencies.store = std::make_unique<ConfigurationStore>(path);
        }
        dependencies.engine.activityLogStore = std::make_unique<ActivityLogStore>(
            AppViewModel::kMaxActivityEntries, folder.filePath(QStringLiteral("activity-log.json")));
        dependencies.engine.platform = desktop.blockerPlatform();
        dependencies.engine.clock = std::make_shared<ManualClock>(kStart);
        dependencies.calendar = [] {
            return Calendar(QTimeZone(8 * 3600));
        };
        dependencies.formatShortTime = [](QTime time) {
            return time.toString(QStringLiteral("HH:mm"));
        };
        dependencies.writeLine = [](const QByteArray&) {
        };
        model = std::make_unique<AppViewModel>(std::move(dependencies));
        model->load();
    }

    std::unique_ptr<RootView> showView()
    {
        auto view = std::make_unique<RootView>(*model, prompt, passwordStore, defaults);
        view->resize(980, 680);
        view->show();
        QCoreApplication::processEvents();
        view->repaint();
        return view;
    }

    void addOneSite() { model->addSite(QStringLiteral("added%1.example.org").arg(++added), true); }

    QTemporaryDir folder;
    SimulatedDesktop desktop;
    InMemoryUserDefaults defaults;
    PasswordStore passwordStore{defaults};
    ScriptedPasswordPrompt prompt;
    std::unique_ptr<AppViewModel> model;
    int added = 0;
};

// Building the window's content over the list and drawing it once.
void showRootView(benchmark::State& state)
{
    Scene scene(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<RootView> view = scene.showView();
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// One site added with the window open: the model's edit, its save (to memory), the website list
// following, and one redraw.
void addSiteWithView(benchmark::State& state)
{
    Scene scene(state.range(0));
    std::unique_ptr<RootView> view = scene.showView();
    for (auto _ : state) {
        scene.addOneSite();
        QCoreApplication::processEvents();
        view->repaint();
    }
}

// One site added with the window open and the configuration on disk, until its save is done.
// The operation itself (the edit and the window following it) runs on the window's thread as
// before (counter operation_ms); the save then runs on the model's worker, and a 1 ms timer on
// the window's thread measures how long that thread was kept from its events meanwhile
// (counter longest_stall_while_saving_ms). Both are the worst iteration.
void addSiteSavedToDisk(benchmark::State& state)
{
    Scene scene(state.range(0), Scene::Storage::Disk);
    std::unique_ptr<RootView> view = scene.showView();
    qint64 longestOperationNs = 0;
    qint64 longestStallNs = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QElapsedTimer sinceLastEvent;
    QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
        longestStallNs = std::max(longestStallNs, sinceLastEvent.nsecsElapsed());
        sinceLastEvent.restart();
    });
    for (auto _ : state) {
        QElapsedTimer operation;
        operation.start();
        scene.addOneSite();
        longestOperationNs = std::max(longestOperationNs, operation.nsecsElapsed());
        sinceLastEvent.start();
        heartbeat.start();
        do
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        while (scene.model->isSaving());
        heartbeat.stop();
        longestStallNs = std::max(longestStallNs, sinceLastEvent.nsecsElapsed());
    }
    state.counters["operation_ms"] = double(longestOperationNs) / 1e6;
    state.counters["longest_stall_while_saving_ms"] = double(longestStallNs) / 1e6;
}

// The model's part alone: normalise, look for the domain, copy, and sort the list for the views.
void addSiteModelOnly(benchmark::State& state)
{
    Scene scene(state.range(0));
    for (auto _ : state) {
        scene.addOneSite();
        benchmark::DoNotOptimize(scene.model->sites());
    }
}

// The store's part: the whole configuration written to its file.
void saveSnapshot(benchmark::State& state)
{
    QTemporaryDir folder;
    ConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    const BlockConfigurationSnapshot snapshot = makeSnapshot(state.range(0));
    for (auto _ : state) {
        if (!store.saveSnapshot(snapshot).ok())
            state.SkipWithError("save failed");
    }
}

// The encoding alone, to tell it from the writing of the file.
void encodeSnapshot(benchmark::State& state)
{
    const BlockConfigurationSnapshot snapshot = makeSnapshot(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ConfigurationCodec::encode(snapshot));
}

} // namespace

BENCHMARK(showRootView)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(addSiteWithView)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(addSiteSavedToDisk)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(addSiteModelOnly)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(saveSnapshot)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeSnapshot)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
