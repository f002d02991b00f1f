/*
 * Reads the kernel's boot-time clock, or the monotonic clock where CLOCK_BOOTTIME is undefined,
 * and the kernel's per-boot identifier.
 */
#include "BootClock.h"

#include <QFile>

#include <time.h>

qint64 SystemBootClock::elapsedMs() const
{
    timespec now{};
#ifdef CLOCK_BOOTTIME
    ::clock_gettime(CLOCK_BOOTTIME, &now);
#else
    ::clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    // Nanoseconds are truncated to whole milliseconds.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

QString SystemBootClock::bootId() const
{
    // Read once: it cannot change while this process runs.
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        // If the file cannot be opened, the id is empty and that empty result stays cached for the
        // life of the process.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    return id;
}
