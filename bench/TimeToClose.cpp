// The real agent closing a blocked program: the time from starting it to its end, over a
// number of starts, in a throwaway home. Run by hand, not under ctest:
//   cmake --build --preset release --target time_to_close && build/release/bench/time_to_close [starts]
#include "Shared/ConfigurationStore.h"
#include "tests/EndToEnd/harness/AgentProcess.h"
#include "tests/EndToEnd/harness/ThrowawayApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // At least one start, with a default of 20. An argument of 0 or of text gives 1.
    const int starts = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    // No notices on whatever desktop runs the benchmark.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwall-bench-bus");

    QTemporaryDir home;
    // Installs a program under the temporary home. Its blocked() entry becomes the only rule in
    // the snapshot.
    Result<ThrowawayApplication> installed = ThrowawayApplication::install(home.filePath(QStringLiteral("app")));
    if (!installed) {
        std::fprintf(stderr, "%s\n", qPrintable(installed.error()));
        return 1;
    }
    BlockConfigurationSnapshot snapshot;
    snapshot.applications = {installed->blocked()};
    snapshot.activation.isEnabled = true;
    snapshot.activation.updatedAt = QDateTime::currentDateTimeUtc();
    const QString configHome = home.filePath(QStringLiteral("config"));
    if (!ConfigurationStore(configHome + QStringLiteral("/tarnwall/configuration.json")).saveSnapshot(snapshot))
        return 1;
    AgentProcess agent;
    // The agent is started only after the snapshot is saved, so it reads the blocking rule from
    // the start.
    if (Result<void> started = agent.start(QStringLiteral(TARNWALL_AGENT_PATH), configHome,
                                           home.filePath(QStringLiteral("state")), false);
        !started) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error()));
        return 1;
    }

    QList<double> milliseconds;
    for (int i = 0; i < starts; ++i) {
        QProcess game;
        QElapsedTimer timer;
        timer.start();
        // Timing runs from the call to start until the program exits, which happens when the agent
        // closes it.
        game.start(installed->program(), {QStringLiteral("600")});
        const bool ended = game.waitForFinished(10000);
        // nsecsElapsed divided by 1e6 keeps fractions of a millisecond.
        const double elapsed = timer.nsecsElapsed() / 1e6;
        // Any start that is not closed within 10 s is killed and ends the whole run with no
        // figures.
        if (!ended) {
            game.kill();
            game.waitForFinished();
            std::fprintf(stderr, "start %d: not closed within 10 s\n", i + 1);
            return 1;
        }
        milliseconds.append(elapsed);
        // Starts spread over the agent's half-second looks.
        QThread::msleep(137);
    }
    // After sorting, first and last are the min and max. With an even count the median averages
    // the two middle values, e.g. elements 9 and 10 of 20. The list is never empty, since starts
    // is at least 1 and every failure returns.
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds.size() % 2 ? milliseconds[milliseconds.size() / 2]
                                                  : (milliseconds[milliseconds.size() / 2 - 1] +
                                                     milliseconds[milliseconds.size() / 2]) / 2;
    std::printf("start to close over %d starts: min %.0f ms, median %.0f ms, max %.0f ms\n", starts,
                milliseconds.first(), median, milliseconds.last());
    return 0;
}
