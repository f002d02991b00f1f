// The agent's blocker on its own, for the time-to-block benchmark: the rules are
// "blocked.test" with its subdomains, then fillers up to <rules>; "poll" leaves navigation
// interception out so that the poll loop works alone.
//
//   bench_blocker <poll|intercept> <rules>

#include "Engine/AccessibilityBlocker.h"
#include "Platform/linux/LinuxPlatform.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool intercepts = arguments.value(1) != QStringLiteral("poll");
    const int count = std::max(1, arguments.value(2, QStringLiteral("1")).toInt());

    QList<BlockedSite> rules;
    for (int i = 0; i < count; ++i) {
        const QString domain =
            i == 0 ? QStringLiteral("blocked.test")
                   : QStringLiteral("filler-") + QString::number(i) + QStringLiteral(".example");
        rules.append(BlockedSite{QUuid::createUuid(), domain, true, QDateTime::currentDateTimeUtc()});
    }

    BlockerPlatform platform = LinuxPlatform::blockerPlatform();
    if (!intercepts)
        platform.navigation.reset();
    AccessibilityBlocker blocker(platform);
    blocker.start([&rules] { return rules; }, [](const AccessibilityBlockerEvent&) {});
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
