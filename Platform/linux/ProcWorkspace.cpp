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
                             std::chrono::milliseconds recheckInterval)
    : m_procRoot(std::move(procRoot)), m_activeWindow(std::move(activeWindow)),
      m_recheckInterval(recheckInterval)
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

std::optional<RunningApplication> ProcWorkspace::lookAt(qint64 processIdentifier) const
{
    if (!isOwnProcess(processIdentifier) || !isInScope(processIdentifier))
        return std::nullopt;
    return identifyBrowser(ProcFiles::commandLine(m_procRoot, processIdentifier), processIdentifier);
}

QList<RunningApplication> ProcWorkspace::runningApplications()
{
    // Plain readdir: the names are all that is needed, without a stat of every entry.
    QList<qint64> pids;
    if (DIR* folder = ::opendir(QFile::encodeName(m_procRoot).constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const long long pid = std::strtoll(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && pid > 0)
                pids.append(pid);
        }
        ::closedir(folder);
    }
    std::sort(pids.begin(), pids.end());

    QHash<qint64, KnownProcess> known;
    known.reserve(pids.size());
    QList<RunningApplication> applications;
    for (qint64 pid : pids) {
        auto it = m_known.find(pid);
        if (it == m_known.end() || it->recheck.hasExpired())
            it = m_known.insert(pid, KnownProcess{lookAt(pid), QDeadlineTimer(m_recheckInterval)});
        if (it->browser)
            applications.append(*it->browser);
        known.insert(pid, *it);
    }
    // Ended processes are forgotten.
    m_known = std::move(known);
    return applications;
}

bool ProcWorkspace::openURL(const QString& url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}
