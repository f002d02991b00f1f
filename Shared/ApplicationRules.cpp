/*
 * Turns a desktop entry into a BlockedApplication, holding the executables, scripts or Flatpak id
 * that running processes are later compared with, or into a translated refusal. resolve uses the
 * entry's Flatpak id when it has one; otherwise resolveCommand walks the Exec command: it looks
 * past env, reads the target of flatpak run, opens one level of a shell's -c, takes an
 * interpreter's script argument, and follows shebang scripts to the programs they exec. refusalFor
 * then rejects Tarnwall itself, browsers and system programs, and a resolution that yields nothing
 * to match is refused too.
 */
#include "ApplicationRules.h"

#include "BrowserCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {
// Only the first 64 KiB of a script are scanned for exec lines.
constexpr qint64 kMaxScriptBytes = 64 * 1024;

// Translated where they are said, once the program has chosen its language.
const char* const kTarnwallRefusal = QT_TRANSLATE_NOOP("ApplicationRules", "不能屏蔽 Tarnwall 自身");
const char* const kBrowserRefusal =
    QT_TRANSLATE_NOOP("ApplicationRules", "浏览器里的网站请在“网站”页屏蔽，浏览器本身不能屏蔽");
const char* const kSystemRefusal =
    QT_TRANSLATE_NOOP("ApplicationRules", "这是桌面或系统的组成部分，不能屏蔽");
const char* const kUnknownProgramRefusal =
    QT_TRANSLATE_NOOP("ApplicationRules", "找不到这个应用启动的程序，无法屏蔽");

// The texts are only marked at file scope and translated here, so the language chosen at run time
// applies.
QString said(const char* refusal)
{
    return QCoreApplication::translate("ApplicationRules", refusal);
}

// Every browser of the table, by program and by Flatpak id.
QSet<QString> browserPrograms()
{
    QSet<QString> programs;
    for (const auto* list : {&BrowserCatalog::all(), &BrowserCatalog::unreachable()}) {
        for (const SupportedBrowser& browser : *list) {
            for (const QString& program : browser.programs())
                programs.insert(program);
        }
    }
    return programs;
}
QSet<QString> browserFlatpaks()
{
    QSet<QString> ids;
    for (const auto* list : {&BrowserCatalog::all(), &BrowserCatalog::unreachable()}) {
        for (const SupportedBrowser& browser : *list) {
            if (!browser.flatpakId.isEmpty())
                ids.insert(browser.flatpakId);
        }
    }
    return ids;
}
// Filled once at start-up from every browser in both catalog lists, by program name and by Flatpak
// id.
const QSet<QString> kBrowserPrograms = browserPrograms();
const QSet<QString> kBrowserFlatpaks = browserFlatpaks();

// Session managers, shells and panels of the common desktops, and the programs every session
// runs; closing them ends or breaks the session. Shells and interpreters are here too: every
// script of the user runs in one.
const QSet<QString> kSystemPrograms{
    QStringLiteral("gnome-session"),
    QStringLiteral("gnome-session-binary"),
    QStringLiteral("gnome-shell"),
    QStringLiteral("gnome-settings-daemon"),
    QStringLiteral("plasmashell"),
    QStringLiteral("startplasma-x11"),
    QStringLiteral("startplasma-wayland"),
    QStringLiteral("ksmserver"),
    QStringLiteral("kwin_x11"),
    QStringLiteral("kwin_wayland"),
    QStringLiteral("xfce4-session"),
    QStringLiteral("xfce4-panel"),
    QStringLiteral("xfwm4"),
    QStringLiteral("xfdesktop"),
    QStringLiteral("xfsettingsd"),
    QStringLiteral("lxsession"),
    QStringLiteral("lxpanel"),
    QStringLiteral("lxqt-session"),
    QStringLiteral("lxqt-panel"),
    QStringLiteral("mate-session"),
    QStringLiteral("mate-panel"),
    QStringLiteral("marco"),
    QStringLiteral("cinnamon"),
    QStringLiteral("cinnamon-session"),
    QStringLiteral("budgie-panel"),
    QStringLiteral("budgie-wm"),
    QStringLiteral("openbox"),
    QStringLiteral("Xorg"),
    QStringLiteral("Xwayland"),
    QStringLiteral("systemd"),
    QStringLiteral("dbus-daemon"),
    QStringLiteral("dbus-broker"),
    QStringLiteral("pipewire"),
    QStringLiteral("wireplumber"),
    QStringLiteral("pulseaudio"),
    QStringLiteral("flatpak"),
    QStringLiteral("bwrap"),
    QStringLiteral("env"),
    QStringLiteral("sh"),
    QStringLiteral("bash"),
    QStringLiteral("dash"),
    QStringLiteral("zsh"),
    QStringLiteral("fish"),
    QStringLiteral("python3"),
    QStringLiteral("perl"),
    QStringLiteral("sudo"),
    QStringLiteral("pkexec"),
    QStringLiteral("systemctl"),
    QStringLiteral("xdg-open"),
};
const QSet<QString> kShells{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
                            QStringLiteral("zsh")};
const QSet<QString> kInterpreters{QStringLiteral("sh"),   QStringLiteral("bash"),    QStringLiteral("dash"),
                                  QStringLiteral("zsh"),  QStringLiteral("python3"), QStringLiteral("python"),
                                  QStringLiteral("perl"), QStringLiteral("ruby"),    QStringLiteral("node")};

struct Resolution
{
    QStringList executables;
    QStringList scripts;
    QString flatpakID;
    QString refusal;
};

QString baseName(const QString& path)
{
    return QFileInfo(path).fileName();
}

std::optional<QString> findProgram(const QString& program, const QStringList& searchPath)
{
    // A word with a slash must be an absolute path to an executable file, so a relative one such
    // as ./run is refused; a bare name is looked up in searchPath.
    if (program.contains(u'/')) {
        if (!QDir::isAbsolutePath(program) || !QFileInfo(program).isExecutable())
            return std::nullopt;
        return QDir::cleanPath(program);
    }
    const QString found = QStandardPaths::findExecutable(program, searchPath);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

// Arguments after `env`'s options and VAR=value settings.
QStringList afterEnv(QStringList arguments)
{
    arguments.removeFirst();
    // Options and VAR=value words are dropped, and -u also drops the name after it: env -u HOME
    // FOO=1 game --x leaves game --x.
    while (!arguments.isEmpty() && (arguments.first().startsWith(u'-') || arguments.first().contains(u'='))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("-u") && !arguments.isEmpty())
            arguments.removeFirst();
    }
    return arguments;
}

// "flatpak run [options] APP-ID [args]"
QString flatpakRunTarget(const QStringList& arguments)
{
    // The first non-option word after run is the app id: flatpak run --user org.example.App --x
    // gives org.example.App; without run the result is empty, which resolveCommand refuses.
    const qsizetype run = arguments.indexOf(QStringLiteral("run"));
    if (run < 0)
        return {};
    for (qsizetype i = run + 1; i < arguments.size(); ++i) {
        if (!arguments.at(i).startsWith(u'-'))
            return arguments.at(i);
    }
    return {};
}

// The programs a script hands over to on lines like `exec /opt/game/bin/game "$@"`. Words
// with a variable in them are beyond what can be known without running the script.
QStringList scriptHandOvers(const QString& scriptPath, const QStringList& searchPath)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList programs;
    for (const QByteArray& rawLine : file.read(kMaxScriptBytes).split('\n')) {
        const QStringList words = QString::fromUtf8(rawLine).simplified().split(u' ', Qt::SkipEmptyParts);
        const qsizetype exec = words.indexOf(QStringLiteral("exec"));
        // Only lines with an exec word and no leading # count; words before exec are ignored.
        if (exec < 0 || words.first().startsWith(u'#'))
            continue;
        for (qsizetype i = exec + 1; i < words.size(); ++i) {
            QString word = words.at(i);
            // Quotes are stripped and options and VAR=value words skipped; the first remaining
            // word is the program, and a word with $ or a backquote ends the line with nothing
            // found. exec "/opt/game/bin/game" "$@" yields /opt/game/bin/game.
            word.remove(u'"').remove(u'\'');
            if (word.startsWith(u'-') || word.contains(u'='))
                continue;
            if (word.contains(u'$') || word.contains(u'`'))
                break;
            // Handing over to an interpreter leaves the script rule to find it.
            const std::optional<QString> program = findProgram(word, searchPath);
            // A program is stored by canonical path, so a symlink is recorded as the file it
            // points to.
            if (program && !kSystemPrograms.contains(baseName(*program)))
                programs.append(QFileInfo(*program).canonicalFilePath());
            break;
        }
    }
    return programs;
}

bool isScript(const QString& path)
{
    QFile file(path);
    // A file counts as a script only when its first two bytes are #!; a file that cannot be opened
    // is treated as a binary.
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

void resolveCommand(QStringList arguments, const QStringList& searchPath, int depth, Resolution& resolution)
{
    if (arguments.isEmpty()) {
        resolution.refusal = said(kUnknownProgramRefusal);
        return;
    }
    // Only the file name of the first word is compared, so /usr/bin/env and env both take the env
    // branch.
    const QString program = baseName(arguments.first());
    if (program == QLatin1String("env")) {
        resolveCommand(afterEnv(arguments), searchPath, depth, resolution);
        return;
    }
    if (program == QLatin1String("flatpak")) {
        resolution.flatpakID = flatpakRunTarget(arguments);
        if (resolution.flatpakID.isEmpty())
            resolution.refusal = said(kSystemRefusal);
        return;
    }
    // depth keeps this to one level: a nested sh -c is not opened again and the shell program
    // itself is resolved instead, which refusalFor then checks against the system list.
    if (kShells.contains(program) && arguments.size() >= 3 && arguments.at(1) == QLatin1String("-c") &&
        depth == 0) {
        // A command string splitExec cannot parse becomes an empty command and is refused as an
        // unknown program.
        const Result<QStringList> inner = DesktopEntry::splitExec(arguments.at(2));
        resolveCommand(inner ? inner.value() : QStringList(), searchPath, depth + 1, resolution);
        return;
    }
    // "python3 /opt/app/main.py": the script is the application, not the interpreter.
    if (kInterpreters.contains(program)) {
        // The first non-option argument is the script; unless it is an absolute path to an
        // existing file, the interpreter is resolved like any other program.
        const auto script = std::find_if(arguments.cbegin() + 1, arguments.cend(),
                                         [](const QString& argument) { return !argument.startsWith(u'-'); });
        if (script != arguments.cend() && QDir::isAbsolutePath(*script) && QFileInfo(*script).isFile()) {
            resolution.scripts.append(QDir::cleanPath(*script));
            const QString canonical = QFileInfo(*script).canonicalFilePath();
            // The cleaned and the canonical path are both kept, so the script is found whether a
            // process names it through a symlink or by its target.
            if (canonical != resolution.scripts.last())
                resolution.scripts.append(canonical);
            return;
        }
    }
    const std::optional<QString> found = findProgram(arguments.first(), searchPath);
    if (!found) {
        resolution.refusal = said(kUnknownProgramRefusal);
        return;
    }
    const QString canonical = QFileInfo(*found).canonicalFilePath();
    // A shebang script is recorded as a script under both paths and the programs it execs become
    // the executables; a binary is recorded by its canonical path only.
    if (isScript(canonical)) {
        resolution.scripts.append(*found);
        if (canonical != *found)
            resolution.scripts.append(canonical);
        resolution.executables.append(scriptHandOvers(canonical, searchPath));
    } else {
        resolution.executables.append(canonical);
    }
}

QString refusalFor(const DesktopEntry& entry, const Resolution& resolution)
{
    // The desktop file id is tested first, so an entry for Tarnwall is refused whatever its
    // command resolves to.
    if (entry.desktopFileID.contains(QLatin1String("tarnwall"), Qt::CaseInsensitive))
        return said(kTarnwallRefusal);
    if (kBrowserFlatpaks.contains(resolution.flatpakID))
        return said(kBrowserRefusal);
    // Paths are checked in order, and the first one that is Tarnwall, a browser or a system
    // program decides the message.
    for (const QString& path : resolution.executables + resolution.scripts) {
        const QString name = baseName(path);
        if (name.startsWith(QLatin1String("tarnwall"), Qt::CaseInsensitive))
            return said(kTarnwallRefusal);
        if (kBrowserPrograms.contains(name))
            return said(kBrowserRefusal);
        if (kSystemPrograms.contains(name))
            return said(kSystemRefusal);
    }
    return {};
}
} // namespace

Result<BlockedApplication> ApplicationRules::resolve(const DesktopEntry& entry, const QDateTime& at,
                                                     const QStringList& searchPath)
{
    Resolution resolution;
    resolution.flatpakID = entry.flatpakID;
    if (resolution.flatpakID.isEmpty())
        resolveCommand(entry.exec, searchPath, 0, resolution);
    if (resolution.refusal.isEmpty())
        resolution.refusal = refusalFor(entry, resolution);
    // Any resolution that leaves no executable, script or Flatpak id is refused, so a stored
    // application always has something to match.
    if (resolution.refusal.isEmpty() && resolution.executables.isEmpty() && resolution.scripts.isEmpty() &&
        resolution.flatpakID.isEmpty())
        resolution.refusal = said(kUnknownProgramRefusal);
    if (!resolution.refusal.isEmpty())
        return Result<BlockedApplication>::failure(resolution.refusal);

    // A script may exec the same program on several lines; each program is kept once.
    resolution.executables.removeDuplicates();
    // Each new entry gets a fresh UUID and its creation instant in UTC.
    return BlockedApplication{QUuid::createUuid(), entry.desktopFileID,  entry.name, resolution.executables,
                              resolution.scripts,  resolution.flatpakID, at.toUTC()};
}
