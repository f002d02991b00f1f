// Importing a list of 100,000 names with the main window open, and what the daily tally adds to
// each blocked page.
//   build/release/bench/import_benchmark
// importList: from the import's start to the model having the sites and its save to disk done
// (counter total_ms); a 1 ms timer on the window's thread records the longest time it was kept
// from its events meanwhile (counter longest_stall_ms). countBlockedPage: one count written to a
// tally holding a year of days with 20 sites each.
#include "Shared/ActivityTallyCodec.h"
#include "Shared/ActivityTallyStore.h"
#include "Shared/PrivateFile.h"
#include "TarnwallApp/App/PasswordStore.h"
#include "TarnwallApp/App/RootView.h"
#include "TarnwallApp/App/SiteListTransfer.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "tests/support/InMemoryUserDefaults.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedPasswordPrompt.h"
#include "tests/support/SimulatedDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A fixed instant for the manual clock and the tally. In the UTC+8 calendar it falls at 10:00
// local time.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-02T02:00:00Z"), Qt::ISODate);

void importList(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir folder;
    const QString list = folder.filePath(QStringLiteral("list.txt"));
    {
        QByteArray text = "# a long list\n";
        for (int i = 0; i < count; ++i)
            text += (i % 3 == 0 ? "0.0.0.0 ads" : i % 3 == 1 ? "https://www.site" : "name") + QByteArray::number(i) +
                    ".example.com\n";
        if (!PrivateFile::writeAtomically(list, text).ok())
            qFatal("cannot write the list");
    }
    qint64 longestTotalNs = 0;
    qint64 longestStallNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The file is removed first, so every iteration starts from an empty configuration and its
        // model has no sites before the import.
        const QString configuration = folder.filePath(QStringLiteral("configuration-%1.json").arg(longestTotalNs));
        QFile::remove(configuration);
        SimulatedDesktop desktop;
        AppViewModel::Dependencies dependencies;
        dependencies.store = std::make_unique<ConfigurationStore>(configuration);
        dependencies.engine.activityLogStore = std::make_unique<ActivityLogStore>(
            AppViewModel::kMaxActivityEntries, folder.filePath(QStringLiteral("activity-log.json")));
        dependencies.engine.platform = desktop.blockerPlatform();
        dependencies.engine.clock = std::make_shared<ManualClock>(kStart);
        dependencies.calendar = [] { return Calendar(QTimeZone(8 * 3600)); };
        dependencies.formatShortTime = [](QTime time) { return time.toString(QStringLiteral("HH:mm")); };
        dependencies.writeLine = [](const QByteArray&) {};
        AppViewModel model(std::move(dependencies));
        model.load();
        InMemoryUserDefaults defaults;
        PasswordStore passwordStore(defaults);
        ScriptedPasswordPrompt prompt;
        RootView view(model, prompt, passwordStore, defaults);
        view.resize(980, 680);
        view.show();
        QCoreApplication::processEvents();
        // Building and showing the window is excluded from the time; only the import and its save
        // are measured.
        state.ResumeTiming();

        QElapsedTimer total;
        total.start();
        // A 1 ms timer on the window's thread records the longest gap between two of its firings.
        // A long gap means the thread could not run its events.
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QElapsedTimer sinceLastEvent;
        sinceLastEvent.start();
        QObject::connect(&heartbeat, &QTimer::timeout, &heartbeat, [&] {
            longestStallNs = std::max(longestStallNs, sinceLastEvent.nsecsElapsed());
            sinceLastEvent.restart();
        });
        heartbeat.start();
        bool done = false;
        QObject::connect(&view.siteListTransfer(), &SiteListTransfer::imported, &heartbeat, [&] { done = true; });
        view.siteListTransfer().importFile(list);
        // Events are handled, waiting at most 5 ms each time, until the imported signal has
        // arrived and the model has finished saving.
        do
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        while (!done || model.isSaving());
        heartbeat.stop();
        // The gap since the last firing also counts, in case the import blocked the thread right
        // up to the end.
        longestStallNs = std::max(longestStallNs, sinceLastEvent.nsecsElapsed());
        // The counters report the worst iteration, not the average.
        longestTotalNs = std::max(longestTotalNs, total.nsecsElapsed());
        // Fewer sites than names written marks the run as failed.
        if (model.snapshot().sites.size() < count)
            state.SkipWithError("not every name was added");
        state.PauseTiming();
        // The import's summary box is closed outside the timing.
        if (QMessageBox* box = view.siteListTransfer().summaryBox())
            box->close();
        state.ResumeTiming();
    }
    state.counters["total_ms"] = double(longestTotalNs) / 1e6;
    state.counters["longest_stall_ms"] = double(longestStallNs) / 1e6;
}

// The tally is written once with kKeptDays days of 20 sites each. Every iteration then adds one
// count for site3 on today's date to that file.
void countBlockedPage(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("activity-tally.json"));
    const Calendar calendar(QTimeZone(8 * 3600));
    ActivityTally year;
    const QDate today = calendar.toLocal(kStart).date();
    for (int back = 0; back < ActivityTallyStore::kKeptDays; ++back)
        for (int site = 0; site < 20; ++site)
            year.days[today.addDays(-back)].sites.insert(QStringLiteral("site%1.example.com").arg(site), back + site + 1);
    if (!PrivateFile::writeAtomically(path, ActivityTallyCodec::encode(year)).ok())
        qFatal("cannot write the tally");
    ActivityTallyStore store(path, [calendar] { return calendar; });
    for (auto _ : state) {
        if (!store.countSite(QStringLiteral("site3.example.com"), kStart).ok())
            state.SkipWithError("count failed");
    }
}

} // namespace

BENCHMARK(importList)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(countBlockedPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform lets the window be built and drawn without a display, and the message
    // handler drops Qt's log output.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    // Arguments that Google Benchmark does not recognise end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
