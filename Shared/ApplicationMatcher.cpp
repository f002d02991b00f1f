#include "ApplicationMatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Deeper than any real process tree; stops a malformed one that loops.
constexpr int kMaxAncestors = 64;

// Asked for every process of every look: no file-system object, no copy.
QStringView fileName(const QString& path)
{
    return QStringView(path).mid(path.lastIndexOf(u'/') + 1);
}

bool isInterpreter(const QString& executable)
{
    static const QRegularExpression interpreters(
        QStringLiteral("^((ba|da|z|k|mk)?sh|python[0-9.]*|perl[0-9.]*|ruby[0-9.]*|node(js)?)$"));
    return interpreters.match(fileName(executable)).hasMatch();
}

bool isShell(const QString& executable)
{
    return fileName(executable).endsWith(QLatin1String("sh"));
}

// Options after which the interpreter runs text from the command line or a module, not a file.
// For a shell that is -c, also among other short options ("-ec"); its -e only stops on errors.
bool runsInlineCode(const QString& option, bool shell)
{
    if (!option.startsWith(u'-') || option.startsWith(QLatin1String("--")))
        return option == QLatin1String("--eval") || option == QLatin1String("--command");
    if (shell)
        return option.contains(u'c');
    return option == QLatin1String("-c") || option == QLatin1String("-e") || option == QLatin1String("-E") ||
           option == QLatin1String("-m") || option == QLatin1String("-p");
}
} // namespace

ApplicationMatcher::ApplicationMatcher(const QList<BlockedApplication>& applications)
{
    for (qsizetype i = 0; i < applications.size(); ++i) {
        const BlockedApplication& application = applications.at(i);
        for (const QString& executable : application.executables)
            m_executables.insert(executable, i);
        for (const QString& script : application.scripts) {
            m_scripts.insert(script, i);
            m_scriptNames.insert(QFileInfo(script).fileName());
        }
        if (!application.flatpakID.isEmpty())
            m_flatpaks.insert(application.flatpakID, i);
    }
}

std::optional<qsizetype> ApplicationMatcher::scriptOf(const RunningProcess& process) const
{
    if (m_scripts.isEmpty() || !isInterpreter(process.executable))
        return std::nullopt;
    const bool shell = isShell(process.executable);
    for (qsizetype i = 1; i < process.arguments.size(); ++i) {
        const QString& argument = process.arguments.at(i);
        if (runsInlineCode(argument, shell))
            return std::nullopt;
        if (argument.startsWith(u'-'))
            continue;
        if (!m_scriptNames.contains(fileName(argument).toString()))
            return std::nullopt;
        const QString path = QDir::cleanPath(QDir(process.workingFolder).absoluteFilePath(argument));
        if (const auto found = m_scripts.constFind(path); found != m_scripts.cend())
            return *found;
        const auto canonical = m_scripts.constFind(QFileInfo(path).canonicalFilePath());
        return canonical != m_scripts.cend() ? std::optional<qsizetype>(*canonical) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<qsizetype> ApplicationMatcher::matchOwn(const RunningProcess& process) const
{
    if (!process.flatpakID.isEmpty()) {
        if (const auto found = m_flatpaks.constFind(process.flatpakID); found != m_flatpaks.cend())
            return *found;
    }
    if (const auto found = m_executables.constFind(process.executable); found != m_executables.cend())
        return *found;
    return scriptOf(process);
}

QHash<qint64, qsizetype> ApplicationMatcher::match(const QList<RunningProcess>& processes) const
{
    QHash<qint64, const RunningProcess*> byID;
    byID.reserve(processes.size());
    for (const RunningProcess& process : processes)
        byID.insert(process.processID, &process);

    // Each process's verdict, own or inherited; -1 for none.
    QHash<qint64, qsizetype> verdicts;
    verdicts.reserve(processes.size());
    for (const RunningProcess& process : processes) {
        // Walk up to the first process already decided or matched on its own.
        QList<qint64> chain;
        qsizetype verdict = -1;
        const RunningProcess* current = &process;
        while (current && chain.size() < kMaxAncestors) {
            if (const auto known = verdicts.constFind(current->processID); known != verdicts.cend()) {
                verdict = *known;
                break;
            }
            chain.append(current->processID);
            if (const std::optional<qsizetype> own = matchOwn(*current)) {
                verdict = *own;
                break;
            }
            current = byID.value(current->parentID, nullptr);
        }
        for (qint64 id : chain) {
            // A process matched on its own keeps its application even below another.
            if (!verdicts.contains(id))
                verdicts.insert(id, verdict);
        }
    }

    QHash<qint64, qsizetype> matched;
    for (auto it = verdicts.cbegin(); it != verdicts.cend(); ++it) {
        if (*it >= 0)
            matched.insert(it.key(), *it);
    }
    return matched;
}
