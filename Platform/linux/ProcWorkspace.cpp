#include "ProcWorkspace.h"

#include "Platform/linux/BrowserInstance.h"
#include "Platform/linux/ProcFiles.h"
#include "Shared/BrowserCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

namespace {
// The window's owner and its parent, which covers a browser's helper process owning the window.
// Further up, a program the browser merely launched would pass for the browser.
constexpr int kMaxAncestors = 1;
} // namespace

ProcWorkspace::ProcWorkspace(QString procRoot, std::shared_ptr<ActiveWindowSource> activeWindow,
                             std::chrono::milliseconds recheckInterval,
                             std::chrono::milliseconds fullListingInterval)
    : m_procRoot(std::move(procRoot)), m_activeWindow(std::move(activeWindow)),
      m_recheckInterval(recheckInterval), m_fullListingInterval(fullListingInterval)
{}

std::optional<RunningApplication> ProcWorkspace::identifyBrowser(const QStringList& arguments,
                                                                 qint64 processIdentifier)
{
    if (arguments.isEmpty() || BrowserInstance::isHelperProcess(arguments))
        return std::nullopt;
    // Browsers Tarnwall cannot block in are listed too, under identifiers of their own that no
    // browser automation reaches: only the lock's watch looks at them.
    if (const SupportedBrowser* browser = BrowserCatalog::anyForProcessName(BrowserInstance::programName(arguments)))
        return RunningApplication{browser->bundleIdentifier, browser->displayName, processIdentifier};
    return std::nullopt;
}

std::optional<RunningApplication> ProcWorkspace::frontmostApplication()
{
    if (!m_activeWindow)
        return std::nullopt;
    const std::optional<qint64> owner = m_activeWindow->activeWindowProcessIdentifier();
    if (!owner)
        return std::nullopt;

    std::optional<qint64> process = owner;
    for (int depth = 0; process && *process > 1 && depth <= kMaxAncestors; ++depth) {
        if (isOwnProcess(*process) && isInScope(*process)) {
            if (auto browser = identifyBrowser(ProcFiles::commandLine(m_procRoot, *process), *process))
                return browser;
        }
        process = ProcFiles::parentProcess(m_procRoot, *process);
    }
    return RunningApplication{std::nullopt, ProcFiles::shortName(m_procRoot, *owner), *owner};
}

bool ProcWorkspace::isOwnProcess(qint64 processIdentifier) const
{
    // Only this user's browsers: another user's tabs are none of our business.
    return QFileInfo(m_procRoot + u'/' + QString::number(processIdentifier)).ownerId() == ::getuid();
}

bool ProcWorkspace::isInScope(qint64 processIdentifier) const
{
    if (!m_ancestor)
        return true;
    constexpr int kMaxDepth = 64;
    std::optional<qint64> current = processIdentifier;
    for (int depth = 0; current && *current > 1 && depth < kMaxDepth; ++depth) {
        if (*current == *m_ancestor)
            return true;
        current = ProcFiles::parentProcess(m_procRoot, *current);
    }
    return false;
}

bool ProcWorkspace::exists(qint64 processIdentifier) const
{
    return ::access(QFile::encodeName(m_procRoot + u'/' + QString::number(processIdentifier)).constData(),
                    F_OK) == 0;
}

std::optional<RunningApplication> ProcWorkspace::lookAt(qint64 processIdentifier) const
{
    // What the process runs first: most processes are no browser, and that needs no more.
    std::optional<RunningApplication> browser =
        identifyBrowser(ProcFiles::commandLine(m_procRoot, processIdentifier), processIdentifier);
    if (!browser || !isOwnProcess(processIdentifier) || !isInScope(processIdentifier))
        return std::nullopt;
    // A thread's folder answers like its process's; only the process itself counts.
    if (const auto group = ProcFiles::threadGroup(m_procRoot, processIdentifier);
        group && *group != processIdentifier)
        return std::nullopt;
    return browser;
}

ProcWorkspace::KnownProcess ProcWorkspace::readProcess(qint64 processIdentifier) const
{
    return KnownProcess{
        lookAt(processIdentifier), ProcFiles::executable(m_procRoot, processIdentifier).value_or(QString()),
        QDeadlineTimer(m_recheckInterval * kYoungRechecks), QDeadlineTimer(m_recheckInterval)};
}

void ProcWorkspace::readAgainIfExecuted(qint64 processIdentifier, KnownProcess& process) const
{
    // One link read tells an exec in a process of any age; without one, nothing that names the
    // browser changed.
    QString executable = ProcFiles::executable(m_procRoot, processIdentifier).value_or(QString());
    if (executable == process.executable)
        return;
    process.browser = lookAt(processIdentifier);
    process.executable = std::move(executable);
}

void ProcWorkspace::lookAtNewProcesses(qint64 previous, qint64 lastCreated)
{
    for (qint64 processIdentifier = previous + 1; processIdentifier <= lastCreated; ++processIdentifier) {
        // Most ids went to threads, or to processes that ended already.
        if (!m_known.contains(processIdentifier) && exists(processIdentifier)) {
            m_known.insert(processIdentifier, readProcess(processIdentifier));
            m_watched.insert(processIdentifier);
        }
    }
    // Only the few browsers and young processes are touched: the rest of the desktop waits for
    // the next full listing.
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        const auto known = m_known.find(*it);
        if (known == m_known.end() || (known->browser && !exists(*it))) {
            if (known != m_known.end())
                m_known.erase(known);
            it = m_watched.erase(it);
            continue;
        }
        const bool young = !known->young.hasExpired();
        if (young && known->recheck.hasExpired()) {
            readAgainIfExecuted(*it, *known);
            known->recheck = QDeadlineTimer(m_recheckInterval);
        }
        if (!young && !known->browser) {
            it = m_watched.erase(it);
            continue;
        }
        ++it;
    }
}

void ProcWorkspace::listAllProcesses()
{
    // Plain readdir: the names are all that is needed, without a stat of every entry.
    QHash<qint64, KnownProcess> known;
    known.reserve(m_known.size() + 16);
    if (DIR* folder = ::opendir(QFile::encodeName(m_procRoot).constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const qint64 pid = std::strtoll(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || pid <= 0)
                continue;
            auto it = m_known.find(pid);
            if (it == m_known.end()) {
                known.insert(pid, readProcess(pid));
                continue;
            }
            KnownProcess process = *it;
            readAgainIfExecuted(pid, process);
            process.recheck = QDeadlineTimer(m_recheckInterval);
            known.insert(pid, std::move(process));
        }
        ::closedir(folder);
    }
    // Ended processes are forgotten.
    m_known = std::move(known);
    m_watched.clear();
    for (auto it = m_known.cbegin(); it != m_known.cend(); ++it) {
        if (it->browser || !it->young.hasExpired())
            m_watched.insert(it.key());
    }
}

QList<RunningApplication> ProcWorkspace::runningApplications()
{
    const std::optional<qint64> lastCreated = m_lastCreatedProcess.read();
    const std::optional<qint64> previous = std::exchange(m_lastCreated, lastCreated);
    if (!m_nextFullListing.hasExpired() && lastCreated && previous && *lastCreated >= *previous &&
        *lastCreated - *previous <= kMostProbed) {
        lookAtNewProcesses(*previous, *lastCreated);
    } else {
        listAllProcesses();
        m_nextFullListing = QDeadlineTimer(m_fullListingInterval);
    }

    QList<RunningApplication> applications;
    for (const qint64 pid : std::as_const(m_watched)) {
        if (const auto known = m_known.constFind(pid); known != m_known.cend() && known->browser)
            applications.append(*known->browser);
    }
    std::sort(applications.begin(), applications.end(),
              [](const RunningApplication& a, const RunningApplication& b) {
                  return a.processIdentifier < b.processIdentifier;
              });
    return applications;
}

bool ProcWorkspace::openURL(const QString& url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}
