#include "ProcWorkspace.h"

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

QStringList readCommandLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray& part : file.readAll().split('\0')) {
        if (!part.isEmpty())
            arguments.append(QString::fromLocal8Bit(part));
    }
    return arguments;
}
} // namespace

ProcWorkspace::ProcWorkspace(QString procRoot) : m_procRoot(std::move(procRoot)) {}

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
    return std::nullopt;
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

    const uint user = ::getuid();
    QList<RunningApplication> applications;
    for (qint64 pid : pids) {
        const QString folder = proc.filePath(QString::number(pid));
        // Only this user's browsers: another user's tabs are none of our business.
        if (QFileInfo(folder).ownerId() != user)
            continue;
        if (auto browser = identifyBrowser(readCommandLine(folder + QStringLiteral("/cmdline")), pid))
            applications.append(*browser);
    }
    return applications;
}

bool ProcWorkspace::openURL(const QString& url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}
