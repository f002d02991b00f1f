/*
 * Decides whether the managed policy reaches a running browser by comparing, on the boot clock,
 * when its process started with when its newest policy file holding the service's policy was
 * written. File stamps are cached per path in m_written and recomputed only when the file's
 * modification time or size changes. reaches and needsRestart both return false when the answer is
 * unknown: no hold, no catalog entry, no qualifying file, or no start time.
 */
#include "StrictPolicyRoute.h"

#include "Platform/linux/ProcFiles.h"
#include "Shared/BrowserCatalog.h"
#include "Shared/Strict/StrictPolicyFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <unistd.h>

namespace {
// A Firefox policies file holds the service's policy when it closes private windows and
// filters sites; anything else is an administrator's own.
bool holdsFirefoxPolicy(const QString& path)
{
    QFile file(path);
    // An absent or unreadable file does not hold.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading stops at kMaximumFirefoxFileBytes. A truncated or invalid document yields an empty
    // object and so does not hold.
    const QJsonObject policies =
        QJsonDocument::fromJson(file.read(StrictPolicyFiles::kMaximumFirefoxFileBytes)).object().value(
            QStringLiteral("policies")).toObject();
    return policies.value(QStringLiteral("DisablePrivateBrowsing")).toBool() &&
           policies.value(QStringLiteral("WebsiteFilter")).isObject();
}
} // namespace

StrictPolicyRoute::StrictPolicyRoute(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

const SupportedBrowser* StrictPolicyRoute::heldBrowser(const RunningApplication& browser) const
{
    // Without a holding callback, a bundle identifier or a hold, no browser is held.
    if (!browser.bundleIdentifier || !m_dependencies.holding || !m_dependencies.holding())
        return nullptr;
    return BrowserCatalog::forIdentifier(*browser.bundleIdentifier);
}

const StrictPolicyRoute::Written& StrictPolicyRoute::written(const QString& path, bool isFirefoxFile)
{
    const QFileInfo info(path);
    // A path seen for the first time gets a default entry: size -1 and an invalid time, the same
    // stamp as an absent file.
    Written& known = m_written[path];
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (known.modified == modified && known.size == size)
        return known;
    known.modified = modified;
    known.size = size;
    known.holds = info.exists() && (!isFirefoxFile || holdsFirefoxPolicy(path));
    // A file modified 30 000 ms ago, with the boot clock at 500 000 ms, gets atBootMs 470 000. A
    // modification time in the future clamps the age to 0.
    const qint64 ageMs = std::max<qint64>(0, modified.isValid() ? modified.msecsTo(m_dependencies.clock->now()) : 0);
    known.atBootMs = m_dependencies.bootClock->elapsedMs() - ageMs;
    return known;
}

std::optional<qint64> StrictPolicyRoute::policyWrittenAtBootMs(const SupportedBrowser& browser)
{
    std::optional<qint64> newest;
    // Only files that hold count, and the latest of their boot-clock stamps wins.
    for (const QString& path : browser.managedPolicyPaths) {
        // A Chromium-family path is a folder the service puts a file of its own in; Firefox's
        // is the one policies file it shares with the administrator.
        const bool isFirefoxFile = path.endsWith(QStringLiteral(".json"));
        const QString file = m_dependencies.fileRoot +
                             (isFirefoxFile ? path : path + u'/' + QLatin1String(StrictPolicyFiles::kChromiumFileName));
        const Written& stamp = written(file, isFirefoxFile);
        if (stamp.holds)
            newest = std::max(newest.value_or(stamp.atBootMs), stamp.atBootMs);
    }
    return newest;
}

std::optional<qint64> StrictPolicyRoute::startedAtBootMs(qint64 processIdentifier) const
{
    // Counted on the boot clock too, so that setting the wall clock changes no comparison.
    const std::optional<qint64> ticks = ProcFiles::startTicks(m_dependencies.procRoot, processIdentifier);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || ticksPerSecond <= 0)
        return std::nullopt;
    // For example, 12 345 ticks at 100 per second is 123 450 ms after boot.
    return *ticks * 1000 / ticksPerSecond;
}

std::optional<bool> StrictPolicyRoute::startedAfterPolicy(const RunningApplication& browser)
{
    const SupportedBrowser* held = heldBrowser(browser);
    if (!held)
        return std::nullopt;
    const std::optional<qint64> written = policyWrittenAtBootMs(*held);
    const std::optional<qint64> started = startedAtBootMs(browser.processIdentifier);
    if (!written || !started)
        return std::nullopt;
    // A browser started in the same millisecond as the write counts as started after it.
    return *started >= *written;
}

bool StrictPolicyRoute::reaches(const RunningApplication& browser)
{
    // An empty optional equals neither true nor false, so an unknown answer makes both reaches and
    // needsRestart false.
    return startedAfterPolicy(browser) == true;
}

bool StrictPolicyRoute::needsRestart(const RunningApplication& browser)
{
    return startedAfterPolicy(browser) == false;
}
