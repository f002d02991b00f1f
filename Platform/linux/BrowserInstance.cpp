#include "BrowserInstance.h"

#include "Platform/linux/ProcFiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

// Chromium replaces its command line with a title: the program and its arguments joined by
// spaces into one string. Such a title is split again; a lone program path with a space in it
// (and no option after one) is left whole.
QStringList BrowserInstance::arguments(const QStringList& commandLine)
{
    if (commandLine.size() != 1 || !commandLine.first().contains(QStringLiteral(" -")))
        return commandLine;
    return commandLine.first().split(u' ', Qt::SkipEmptyParts);
}

bool BrowserInstance::isHelperProcess(const QStringList& commandLine)
{
    const QStringList arguments = BrowserInstance::arguments(commandLine);
    return std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& argument) {
        return argument.startsWith(QStringLiteral("--type=")) || argument == QStringLiteral("-contentproc") ||
               argument == QStringLiteral("-forkserver");
    });
}

QString BrowserInstance::programName(const QStringList& commandLine)
{
    const QStringList arguments = BrowserInstance::arguments(commandLine);
    if (arguments.isEmpty())
        return {};
    const QString program = QFileInfo(arguments.first()).fileName();
    static const QRegularExpression interpreter(QStringLiteral("^python[0-9.]*$"));
    if (!interpreter.match(program).hasMatch())
        return program;
    // The script is the interpreter's first argument that is not an option; "-m module" runs a
    // module by its name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QStringLiteral("-m"))
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (!argument.startsWith(u'-'))
            return QFileInfo(argument).fileName();
    }
    return program;
}

std::optional<qint64> BrowserInstance::mainProcess(const QString& procRoot, qint64 processIdentifier)
{
    const QStringList arguments = ProcFiles::commandLine(procRoot, processIdentifier);
    if (arguments.isEmpty())
        return std::nullopt;
    if (!isHelperProcess(arguments))
        return processIdentifier;
    return ProcFiles::parentProcess(procRoot, processIdentifier);
}

QString BrowserInstance::profileFolder(const QStringList& commandLine)
{
    const QStringList arguments = BrowserInstance::arguments(commandLine);
    const QString chromium = QStringLiteral("--user-data-dir=");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(chromium))
            return argument.mid(chromium.size());
        if ((argument == QStringLiteral("-profile") || argument == QStringLiteral("--profile")) &&
            i + 1 < arguments.size())
            return arguments.at(i + 1);
    }
    return {};
}
