#include "ProcWorkspace.h"

#include "Platform/linux/ProcFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <array>

#include <unistd.h>

namespace {
struct KnownBrowser
{
    const char* executable;
    const char* bundleIdentifier;
    const char* displayName;
};

// Executable names as the browsers' Linux packages install them.
constexpr std::array<KnownBrowser, 10> kBrowsers{{
    {"chromium", "com.google.Chrome", "Chromium"},
    {"chromium-browser", "com.google.Chrome", "Chromium"},
    {"chrome", "com.google.Chrome", "Google Chrome"},
    {"google-chrome", "com.google.Chrome", "Google Chrome"},
    {"msedge", "com.microsoft.edgemac", "Microsoft Edge"},
    {"microsoft-edge", "com.microsoft.edgemac", "Microsoft Edge"},
    {"brave", "com.brave.Browser", "Brave Browser"},
    {"brave-browser", "com.brave.Browser", "Brave Browser"},
    {"opera", "com.operasoftware.Opera", "Opera"},
    {"opera-stable", "com.operasoftware.Opera", "Opera"},
}};

// The window's owner and its parent, which covers a browser's helper process owning the window.
// Further up, a program the browser merely launched would pass for the browser.
constexpr int kMaxAncestors = 1;
} // namespace

ProcWorkspace::ProcWorkspace(QString procRoot, std::shared_ptr<ActiveWindowSource> activeWindow)
    : m_procRoot(std::move(procRoot)), m_activeWindow(std::move(activeWindow))
{}

std::optional<RunningApplication> ProcWorkspace::identifyBrowser(const QStringList& arguments,
                                                                 qint64 processIdentifier)
{
    if (arguments.isEmpty())
        return std::nullopt;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("--type=")))
            return std::nullopt;
    }
    const QString executable = QFileInfo(arguments.first()).fileName();
    for (const KnownBrowser& browser : kBrowsers) {
        if (executable == QLatin1String(browser.executable)) {
            return RunningApplication{QString::fromLatin1(browser.bundleIdentifier),
                                      QString::fromLatin1(browser.displayName), processIdentifier};
        }
    }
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
        if (isOwnProcess(*process)) {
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

QList<RunningApplication> ProcWorkspace::runningApplications()
{
    const QDir proc(m_procRoot);
    QList<qint64> pids;
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (isNumber && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());

    QList<RunningApplication> applications;
    for (qint64 pid : pids) {
        if (!isOwnProcess(pid))
            continue;
        if (auto browser = identifyBrowser(ProcFiles::commandLine(m_procRoot, pid), pid))
            applications.append(*browser);
    }
    return applications;
}

bool ProcWorkspace::openURL(const QString& url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}
