/*
 * Tests parsing of desktop entry files and a catalog that gathers them from data folders.
 * DesktopEntry::parse takes the text, a file name and a locale preference list from
 * preferredLocales, and yields the chosen name, the Exec command split into arguments, and whether
 * the entry belongs in menus. DesktopEntryCatalog is given data folders, the user's first, and
 * reads entry files under each "applications" subfolder. Its applications() and find() are checked
 * against shadowing, hiding, nesting and files that should be ignored.
 */
#include "Shared/DesktopEntryCatalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Converts UTF-8 literals, so expected lists with non-ASCII names compare against QStringList
// results.
QStringList texts(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* text : list)
        result.append(QString::fromUtf8(text));
    return result;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Makes the parent folders so entries can go into nested applications subfolders. The failure
// message names the path.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

TEST(DesktopEntryTest, ReadsWhatAMenuNeeds)
{
    // Simplified Chinese forms come before the user's German, so Name[zh_CN] wins over Name[de] in
    // the first case.
    const QStringList chineseFirst = DesktopEntry::preferredLocales(QStringLiteral("de_AT.UTF-8"));
    // exec is the argument list after unquoting: %U and %f are dropped, %% becomes %, and a quoted
    // argument keeps its spaces and escaped quotes. shown is isShownInMenus(), false for Hidden,
    // NoDisplay, a TryExec program that is absent, a non-Application type, or no Exec.
    const struct
    {
        const char* label;
        QByteArray text;
        const char* name;
        QStringList exec;
        bool shown;
    } cases[] = {
        {"Simplified Chinese before the user's language",
         "[Desktop Entry]\nType=Application\nName=Game\nName[de]=Spiel\nName[zh_CN]=游戏\nExec=game\n", "游戏", texts({"game"}), true},
        {"the user's language without a Chinese name",
         "[Desktop Entry]\nType=Application\nName=Game\nName[de]=Spiel\nName[fr]=Jeu\nExec=game\n", "Spiel", texts({"game"}), true},
        {"the untranslated name, escapes undone", "[Desktop Entry]\nType=Application\nName=My\\sGame\nExec=game\n",
         "My Game", texts({"game"}), true},
        {"field codes dropped, quoting undone",
         "[Desktop Entry]\nType=Application\nName=G\nExec=\"/opt/My Game/run\" --open %U -x 100%% \"say \\\\\"hi\\\\\"\" %f\n",
         "G", texts({"/opt/My Game/run", "--open", "-x", "100%", "say \"hi\""}), true},
        {"only the main group counts",
         "[Desktop Action new]\nName=Action\nExec=other\n[Desktop Entry]\nType=Application\nName=G\nExec=game\n"
         "[Desktop Action private]\nExec=third\n",
         "G", texts({"game"}), true},
        {"comments and blank lines", "# generated\n\n[Desktop Entry]\n# a note\nType=Application\nName=G\nExec=game\n", "G", texts({"game"}), true},
        {"hidden", "[Desktop Entry]\nType=Application\nName=G\nExec=game\nHidden=true\n", "G", texts({"game"}), false},
        {"NoDisplay", "[Desktop Entry]\nType=Application\nName=G\nExec=game\nNoDisplay=true\n", "G", texts({"game"}), false},
        {"TryExec program missing",
         "[Desktop Entry]\nType=Application\nName=G\nExec=game\nTryExec=/nonexistent/tarnwall-test/game\n", "G", texts({"game"}), false},
        {"TryExec program present", "[Desktop Entry]\nType=Application\nName=G\nExec=game\nTryExec=sh\n", "G", texts({"game"}), true},
        {"a link, not an application", "[Desktop Entry]\nType=Link\nName=G\nURL=https://example.com\n", "G", QStringList(), false},
        {"no command", "[Desktop Entry]\nType=Application\nName=G\n", "G", QStringList(), false},
    };
    for (const auto& c : cases) {
        const Result<DesktopEntry> entry = DesktopEntry::parse(c.text, QStringLiteral("g.desktop"), chineseFirst);
        // Every case must parse, including those not shown in menus; hiding is a property of the
        // entry, not a parse failure.
        ASSERT_TRUE(entry) << c.label << ": " << entry.error().toStdString();
        EXPECT_EQ(entry->name, QString::fromUtf8(c.name)) << c.label;
        EXPECT_EQ(entry->exec, c.exec) << c.label;
        EXPECT_EQ(entry->isShownInMenus(), c.shown) << c.label;
    }
}

TEST(DesktopEntryTest, RefusesWhatIsNotAnEntry)
{
    // Empty text, a file with only an action group and no main group, and an Exec with an
    // unterminated quote are all refused.
    const QByteArray bad[] = {
        "",
        "[Desktop Action new]\nName=G\nExec=game\n",
        "[Desktop Entry]\nType=Application\nName=G\nExec=\"/opt/game --unterminated\n",
    };
    for (const QByteArray& text : bad)
        EXPECT_FALSE(DesktopEntry::parse(text, QStringLiteral("g.desktop"), {})) << text.constData();
}

TEST(DesktopEntryTest, PrefersSimplifiedChineseThenTheUsersLanguage)
{
    // The Chinese forms always come first. The user's locale follows, with its encoding and
    // modifier removed and then its bare language. "C" adds nothing, and a zh_CN user gets no
    // repeats.
    EXPECT_EQ(DesktopEntry::preferredLocales(QStringLiteral("pt_BR.UTF-8@x")),
              texts({"zh_CN", "zh_Hans", "zh", "pt_BR", "pt"}));
    EXPECT_EQ(DesktopEntry::preferredLocales(QStringLiteral("C")), texts({"zh_CN", "zh_Hans", "zh"}));
    EXPECT_EQ(DesktopEntry::preferredLocales(QStringLiteral("zh_CN.UTF-8")), texts({"zh_CN", "zh_Hans", "zh"}));
}

TEST(DesktopEntryCatalogTest, FindsEntriesAsAMenuDoes)
{
    QTemporaryDir home;
    QTemporaryDir system;
    // Builds a minimal application entry, with optional extra lines appended after Exec.
    const auto entry = [](const char* name, const char* extra = "") -> QByteArray {
        return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=game\n" + extra;
    };
    // The user's copy of an entry hides the system's, and a hidden one hides it altogether.
    writeFile(home.filePath(text("applications/shadowed.desktop")), entry("User copy"));
    writeFile(system.filePath(text("applications/shadowed.desktop")), entry("System copy"));
    writeFile(home.filePath(text("applications/removed.desktop")), entry("Removed", "Hidden=true\n"));
    writeFile(system.filePath(text("applications/removed.desktop")), entry("Removed system"));
    // A file in a subfolder gets an ID whose path parts are joined with "-", as in
    // vendor-nested.desktop.
    writeFile(system.filePath(text("applications/vendor/nested.desktop")), entry("Nested"));
    writeFile(system.filePath(text("applications/helper.desktop")), entry("Helper", "NoDisplay=true\n"));
    // An unparsable file, a file without the .desktop suffix and an entry outside the applications
    // folder must all be ignored.
    writeFile(system.filePath(text("applications/broken.desktop")), "not an entry");
    writeFile(system.filePath(text("applications/notes.txt")), entry("Not an entry file"));
    writeFile(home.filePath(text("outside.desktop")), entry("Outside the applications folder"));

    // Folder order sets priority, with home first. The empty locale list means untranslated names
    // are used.
    const DesktopEntryCatalog catalog({home.path(), system.path()}, {});
    QStringList shown;
    for (const DesktopEntry& found : catalog.applications())
        shown.append(found.name + u'=' + found.desktopFileID);
    // Only the nested entry and the user's copy remain; the hidden, NoDisplay and broken ones are
    // left out. The expected list is in name order.
    EXPECT_EQ(shown, texts({"Nested=vendor-nested.desktop", "User copy=shadowed.desktop"}));

    const struct
    {
        const char* id;
        const char* name;
    } named[] = {
        {"vendor-nested.desktop", "Nested"},
        {"shadowed.desktop", "User copy"},
        // An entry kept out of menus can still be named.
        {"helper.desktop", "Helper"},
    };
    // find() also resolves an entry kept out of menus by NoDisplay.
    for (const auto& c : named) {
        const Result<DesktopEntry> found = catalog.find(text(c.id));
        ASSERT_TRUE(found) << c.id << ": " << found.error().toStdString();
        EXPECT_EQ(found->name, text(c.name)) << c.id;
    }
    // Each lookup must fail with a message: an entry hidden by the user does not fall back to the
    // system copy, and an ID climbing out of the applications folder is not followed.
    for (const char* missing :
         {"removed.desktop", "absent.desktop", "broken.desktop", "notes.txt", "../outside.desktop"}) {
        const Result<DesktopEntry> found = catalog.find(QString::fromLatin1(missing));
        ASSERT_FALSE(found) << missing;
        EXPECT_FALSE(found.error().isEmpty());
    }
}

} // namespace
