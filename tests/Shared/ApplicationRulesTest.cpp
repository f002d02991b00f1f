/*
 * Tests ApplicationRules::resolve, which turns a desktop entry's command line into the programs,
 * scripts or Flatpak id to block, or refuses with a reason. A ProgramFolder builds fake
 * executables, wrapper scripts and links in a temporary folder, and its bin folder is passed as
 * the search path so that lookups by name find them. entryRunning wraps a command line in a
 * minimal DesktopEntry. One table lists commands and the resolution each must give; another lists
 * entries that must be refused, each with a fragment of the expected reason.
 */
#include "Shared/ApplicationRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder of small programs: "binaries" (not scripts) and wrapper scripts, made executable.
class ProgramFolder
{
public:
    // Writes the file, sets the owner's execute bit, and returns the canonical path, with links
    // and any symbolic parts of the temporary path resolved, because resolved executables are
    // compared in canonical form.
    QString program(const QString& name, const QByteArray& contents = "\x7f" "ELF not really")
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return QFileInfo(path).canonicalFilePath();
    }
    // Returns the link's own path and not its target, so a case can check that resolve follows the
    // link.
    QString link(const QString& name, const QString& target)
    {
        const QString path = m_dir.filePath(name);
        QFile::link(target, path);
        return path;
    }
    // The folder is canonicalised so that search results and expected paths built from it match
    // textually.
    QString path() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }

private:
    QTemporaryDir m_dir;
};

DesktopEntry entryRunning(const QString& exec, const QString& id = QStringLiteral("org.example.Game.desktop"))
{
    DesktopEntry entry;
    entry.desktopFileID = id;
    entry.name = QStringLiteral("Game");
    entry.type = QStringLiteral("Application");
    // Assumes the command line splits; a split error would throw here, not fail a check.
    entry.exec = DesktopEntry::splitExec(exec).value();
    return entry;
}

TEST(ApplicationRulesTest, ResolvesWhatTheEntryStarts)
{
    ProgramFolder folder;
    const QString game = folder.program(QStringLiteral("bin/game"));
    const QString real = folder.program(QStringLiteral("opt/game-real"));
    const QString linked = folder.link(QStringLiteral("bin/game-link"), game);
    // The commented-out exec line and the cd and export lines before the real exec must be
    // skipped, so only the final exec target counts.
    const QString wrapper = folder.program(
        QStringLiteral("bin/game-wrapper"),
        "#!/bin/sh\n# exec /not/this\ncd \"$(dirname \"$0\")\"\nexport GAME=1\nexec " + real.toUtf8() + " \"$@\"\n");
    // The exec target is built from a shell variable, so it cannot be resolved statically and only
    // the script itself can be blocked.
    const QString opaque =
        folder.program(QStringLiteral("bin/opaque-wrapper"), "#!/bin/sh\nHERE=/opt\nexec \"$HERE/game\" \"$@\"\n");
    const QString pythonApp = folder.program(QStringLiteral("share/app.py"), "print('x')\n");
    const QStringList searchPath{folder.path() + QStringLiteral("/bin")};

    const struct
    {
        const char* label;
        QString exec;
        QStringList executables;
        QStringList scripts;
        QString flatpakID;
    } cases[] = {
        {"an absolute program", game + QStringLiteral(" %U"), {game}, {}, {}},
        {"a program by name", QStringLiteral("game --fullscreen"), {game}, {}, {}},
        {"a symbolic link, resolved", linked, {game}, {}, {}},
        {"through env and its settings", QStringLiteral("env -u DISPLAY LANG=C game"), {game}, {}, {}},
        {"through sh -c", QStringLiteral("sh -c \"game --x\""), {game}, {}, {}},
        {"a wrapper script handing over with exec", QStringLiteral("game-wrapper"), {real},
         {folder.path() + QStringLiteral("/bin/game-wrapper")}, {}},
        {"a wrapper script whose target needs its variables", opaque, {}, {opaque}, {}},
        {"an interpreter running a script", QStringLiteral("python3 -u ") + pythonApp, {}, {pythonApp}, {}},
        {"flatpak run", QStringLiteral("/usr/bin/flatpak run --branch=stable --command=game org.example.Game @@u %U @@"),
         {}, {}, QStringLiteral("org.example.Game")},
    };
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (const auto& c : cases) {
        const Result<BlockedApplication> resolved = ApplicationRules::resolve(entryRunning(c.exec), at, searchPath);
        ASSERT_TRUE(resolved) << c.label << ": " << resolved.error().toStdString();
        EXPECT_EQ(resolved->executables, c.executables) << c.label;
        EXPECT_EQ(resolved->scripts, c.scripts) << c.label;
        EXPECT_EQ(resolved->flatpakID, c.flatpakID) << c.label;
        EXPECT_EQ(resolved->desktopFileID, QStringLiteral("org.example.Game.desktop")) << c.label;
        EXPECT_EQ(resolved->name, QStringLiteral("Game")) << c.label;
    }

    // When the entry already carries a Flatpak id, resolve reports it.
    DesktopEntry exported = entryRunning(QStringLiteral("/usr/bin/flatpak run org.example.Chat"));
    exported.flatpakID = QStringLiteral("org.example.Chat");
    EXPECT_EQ(ApplicationRules::resolve(exported, at, searchPath)->flatpakID, QStringLiteral("org.example.Chat"));
}

TEST(ApplicationRulesTest, RefusesWhatMustKeepRunning)
{
    ProgramFolder folder;
    // These programs exist on the search path, so the refusals below come from the rules and not
    // from a failed lookup.
    folder.program(QStringLiteral("bin/chromium"));
    folder.program(QStringLiteral("bin/gnome-shell"));
    folder.program(QStringLiteral("bin/bash"));
    folder.program(QStringLiteral("bin/TarnwallAgent"));
    folder.program(QStringLiteral("bin/game"));
    const QStringList searchPath{folder.path() + QStringLiteral("/bin")};

    const struct
    {
        const char* label;
        DesktopEntry entry;
        const char* reason;
    } cases[] = {
        {"Tarnwall by id", entryRunning(QStringLiteral("game"), QStringLiteral("io.tarnwall.Tarnwall.desktop")),
         "Tarnwall"},
        {"Tarnwall by program", entryRunning(QStringLiteral("TarnwallAgent")), "Tarnwall"},
        {"a supported browser", entryRunning(QStringLiteral("chromium %U")), "浏览器"},
        {"a browser from Flatpak", entryRunning(QStringLiteral("flatpak run org.chromium.Chromium")), "浏览器"},
        {"the desktop's shell", entryRunning(QStringLiteral("gnome-shell")), "桌面"},
        {"a shell", entryRunning(QStringLiteral("bash")), "桌面"},
        {"flatpak without an application", entryRunning(QStringLiteral("flatpak list")), "桌面"},
        {"a program that is not installed", entryRunning(QStringLiteral("no-such-game")), "找不到"},
        {"a relative path", entryRunning(QStringLiteral("./game")), "找不到"},
        {"an empty command", entryRunning(QString()), "找不到"},
    };
    for (const auto& c : cases) {
        const Result<BlockedApplication> resolved =
            ApplicationRules::resolve(c.entry, QDateTime::currentDateTimeUtc(), searchPath);
        ASSERT_FALSE(resolved) << c.label;
        EXPECT_TRUE(resolved.error().contains(QString::fromUtf8(c.reason)))
            << c.label << ": " << resolved.error().toStdString();
    }
}

} // namespace
