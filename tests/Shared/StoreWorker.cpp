// A second process for the cross-process store tests.
//   StoreWorker read-config <file>          loads until <file>.stop exists; prints "loads=N failures=M"
//   StoreWorker record <log file> <count> <tag>   records <count> entries named <tag>-<i>.example.com
//   StoreWorker count <tally file>          counts "example.com" until killed; prints each total written
#include "Shared/ActivityLogStore.h"
#include "Shared/ActivityTallyStore.h"
#include "Shared/ConfigurationStore.h"

#include <QCoreApplication>
#include <QFile>

#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("read-config")) {
        ConfigurationStore store(args[2]);
        const QString stopFile = args[2] + QStringLiteral(".stop");
        int loads = 0;
        int failures = 0;
        while (!QFile::exists(stopFile)) {
            const auto loaded = store.loadSnapshot();
            ++loads;
            if (!loaded) {
                ++failures;
                std::fprintf(stderr, "%s\n", qPrintable(loaded.error()));
            }
        }
        std::printf("loads=%d failures=%d\n", loads, failures);
        return failures == 0 ? 0 : 1;
    }
    if (args.size() >= 5 && args[1] == QStringLiteral("record")) {
        ActivityLogStore store(100000, args[2]);
        const int count = args[3].toInt();
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            auto future =
                store.record(args[4] + u'-' + QString::number(i) + QStringLiteral(".example.com"),
                             QStringLiteral("example.com"), std::nullopt, QDateTime::currentDateTimeUtc());
            future.waitForFinished();
            if (!future.result()) {
                ++failures;
                std::fprintf(stderr, "%s\n", qPrintable(future.result().error()));
            }
        }
        return failures == 0 ? 0 : 1;
    }
    if (args.size() >= 3 && args[1] == QStringLiteral("count")) {
        ActivityTallyStore store(args[2], [] { return Calendar(QTimeZone::utc()); });
        for (qint64 counted = 1;; ++counted) {
            // A count that could not be written (the lock a killed writer left is not a second
            // old yet) waits in the store and goes with the next one: only then is it printed.
            if (!store.countSite(QStringLiteral("example.com"), QDateTime::currentDateTimeUtc())) {
                QThread::msleep(10);
                continue;
            }
            std::printf("%lld\n", static_cast<long long>(counted));
            std::fflush(stdout);
        }
    }
    std::fprintf(stderr, "usage: StoreWorker read-config FILE | record LOG COUNT TAG\n");
    return 2;
}
