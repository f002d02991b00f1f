/*
 * GUI tests for the applications tab. InstalledApplications points the XDG data variables at a
 * temporary folder that holds fake desktop entries and executables, and puts the old values back
 * when it is destroyed. SetUp installs two visible entries in the system folder and one hidden
 * entry in the home folder. view() builds the window once and clicks the second tab button, so
 * each test starts on the applications tab. Tests add an application through the
 * ApplicationPicker, including the search filter, the refused browser and the duplicate check.
 * They also check that removal is refused while a lock or a schedule window is in force.
 */
#include "GuiFixture.h"
#include "TarnwallApp/App/ApplicationPicker.h"
#include "TarnwallApp/App/RootView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// XDG data folders of the test's own, holding a few desktop entries and their programs.
class InstalledApplications
{
public:
    // The old values are saved before the variables are overwritten. m_dir is declared first, so
    // it exists when the body calls home() and system().
    InstalledApplications()
        : m_oldHome(qgetenv("XDG_DATA_HOME")), m_oldDirs(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home()));
        // XDG_DATA_DIRS is given a single folder, so only the entries installed here are found
        // there.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(system()));
    }
    ~InstalledApplications()
    {
        // The saved values are restored. An unset variable comes back as an empty value.
        qputenv("XDG_DATA_HOME", m_oldHome);
        qputenv("XDG_DATA_DIRS", m_oldDirs);
    }

    // Both paths lie in the temporary folder. They exist only once install() has written into
    // them.
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString system() const { return m_dir.filePath(QStringLiteral("system")); }

    // An executable `program` in the test's bin folder and an entry starting it.
    void install(const QString& dataFolder, const QString& id, const QByteArray& name, const QString& program,
                 const QByteArray& extra = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("bin/") + program);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile binary(path);
        binary.open(QIODevice::WriteOnly);
        // The ELF magic bytes stand in as program content. The owner's execute bit is added below.
        binary.write("\x7f" "ELF");
        binary.close();
        binary.setPermissions(binary.permissions() | QFileDevice::ExeOwner);

        QDir().mkpath(dataFolder + QStringLiteral("/applications"));
        QFile entry(dataFolder + QStringLiteral("/applications/") + id);
        entry.open(QIODevice::WriteOnly);
        // The name bytes are written raw, so a caller can pass a newline and a further key such as
        // a localised Name. Exec carries the %U field code. The Icon path names a file that is
        // never written. extra is appended as further keys.
        entry.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + QFile::encodeName(path) +
                    " %U\nIcon=" + QFile::encodeName(m_dir.filePath(QStringLiteral("missing-icon.png"))) + "\n" +
                    extra);
    }

private:
    // Removed with everything in it when the fixture ends.
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldDirs;
};

class ApplicationTabTest : public GuiTest
{
protected:
    void SetUp() override
    {
        // The name argument adds a Simplified Chinese Name line, which the picker is expected to
        // show.
        installed.install(installed.system(), QStringLiteral("org.example.Game.desktop"), "Game\nName[zh_CN]=游戏",
                          QStringLiteral("game"));
        installed.install(installed.system(), QStringLiteral("chromium.desktop"), "Chromium", QStringLiteral("chromium"));
        // Hidden=true keeps this entry out of the picker's choices.
        installed.install(installed.home(), QStringLiteral("org.example.Old.desktop"), "Old", QStringLiteral("old"),
                          "Hidden=true\n");
    }

    RootView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<RootView>(*model, prompt, passwordStore, defaults);
            m_view->resize(980, 680);
            m_view->show();
            settle();
            // Switches to the applications tab after the first settle, so each test starts there.
            click(find<QAbstractButton>(m_view.get(), "tabButton2"));
        }
        return *m_view;
    }
    QAbstractButton* button(const char* name) { return find<QAbstractButton>(&view(), name); }
    QListView* list() { return find<QListView>(&view(), "applicationList"); }

    // The search hides rows rather than removing them, so only rows that are not hidden count as
    // shown.
    QStringList visibleChoices(ApplicationPicker* picker)
    {
        QStringList names;
        for (int row = 0; row < picker->choices()->count(); ++row) {
            if (!picker->choices()->item(row)->isHidden())
                names << picker->choices()->item(row)->text();
        }
        return names;
    }
    void choose(ApplicationPicker* picker, const QString& name)
    {
        // The name must match exactly one row. The ASSERT returns only from this helper.
        const QList<QListWidgetItem*> found = picker->choices()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        picker->choices()->setCurrentItem(found.first());
    }

    InstalledApplications installed;

private:
    std::unique_ptr<RootView> m_view;
};

TEST_F(ApplicationTabTest, AddsAnInstalledApplicationThroughThePicker)
{
    loadedWith(BlockConfigurationSnapshot::sample());
    EXPECT_EQ(button("addSiteButton")->toolTip(), QStringLiteral("添加应用"));
    click(button("addSiteButton"));
    ApplicationPicker* picker = view().applicationPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    // By name in Simplified Chinese where the entry has it; the hidden entry is left out.
    EXPECT_EQ(visibleChoices(picker), (QStringList{QStringLiteral("Chromium"), QStringLiteral("游戏")}));
    // An icon is expected even though the entry's Icon file does not exist.
    EXPECT_FALSE(picker->choices()->item(0)->icon().isNull());

    QTest::keyClicks(picker->searchField(), QStringLiteral("chrom"));
    EXPECT_EQ(visibleChoices(picker), (QStringList{QStringLiteral("Chromium")}));
    choose(picker, QStringLiteral("Chromium"));
    // Chromium is a browser: adding is disabled and the reason label says so.
    EXPECT_FALSE(picker->addButton()->isEnabled());
    EXPECT_TRUE(picker->reasonLabel()->text().contains(QStringLiteral("浏览器")));

    picker->searchField()->clear();
    // Searching the untranslated name still finds the entry shown by its Chinese name.
    QTest::keyClicks(picker->searchField(), QStringLiteral("game"));
    EXPECT_EQ(visibleChoices(picker), (QStringList{QStringLiteral("游戏")}));
    choose(picker, QStringLiteral("游戏"));
    EXPECT_TRUE(picker->addButton()->isEnabled());
    EXPECT_TRUE(picker->reasonLabel()->text().isEmpty());
    click(picker->addButton());

    ASSERT_EQ(model->snapshot().applications.size(), 1);
    const BlockedApplication& added = model->snapshot().applications.first();
    EXPECT_EQ(added.desktopFileID, QStringLiteral("org.example.Game.desktop"));
    EXPECT_EQ(added.name, QStringLiteral("游戏"));
    // home()/../bin/game resolves to the program written by install(), made canonical.
    EXPECT_EQ(added.executables, (QStringList{QFileInfo(installed.home() + QStringLiteral("/../bin/game")).canonicalFilePath()}));
    ASSERT_EQ(list()->model()->rowCount(), 1);
    EXPECT_EQ(list()->model()->index(0, 0).data().toString(), QStringLiteral("游戏"));
    EXPECT_FALSE(list()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // Offered again, it says it is there already.
    click(button("addSiteButton"));
    // The second click opens a fresh picker, so the pointer is read again.
    picker = view().applicationPicker();
    ASSERT_NE(picker, nullptr);
    choose(picker, QStringLiteral("游戏"));
    EXPECT_FALSE(picker->addButton()->isEnabled());
    EXPECT_EQ(picker->reasonLabel()->text(), QStringLiteral("已在屏蔽列表中"));
    // Closes the picker without adding anything.
    picker->reject();
}

TEST_F(ApplicationTabTest, RemovalIsRefusedWhileALockOrAScheduleWindowIsInForce)
{
    // One case runs under a duration lock only and one under a schedule window only. Each reloads
    // a fresh snapshot holding one application.
    const struct
    {
        const char* label;
        bool lock;
        bool schedule;
    } cases[] = {{"a duration lock", true, false}, {"a schedule window", false, true}};
    for (const auto& c : cases) {
        BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
        snapshot.applications = {BlockedApplication{QUuid::createUuid(), QStringLiteral("org.example.Game.desktop"),
                                                    QStringLiteral("游戏"), {QStringLiteral("/opt/game")}, {}, {}, start}};
        if (c.schedule)
            snapshot.schedules = {dailyWindow("工作", 0, 1440)};
        if (c.lock)
            snapshot.activation.lockedUntil = at(3600);
        loadedWith(snapshot);

        QAbstractButton* remove = button("removeSiteButton");
        // Clicking the centre of the first row selects it, which is what the remove button acts
        // on.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list()->visualRect(list()->model()->index(0, 0)).center());
        settle();
        EXPECT_TRUE(view().selectedApplicationID().has_value()) << c.label;
        EXPECT_FALSE(remove->isEnabled()) << c.label;
        EXPECT_EQ(remove->toolTip(), QStringLiteral("锁定中不能减少屏蔽应用")) << c.label;
        click(remove);
        // Clicking a disabled button does nothing. Calling the model directly must be refused too,
        // and the count stays at 1.
        model->deleteApplications({snapshot.applications.first().id});
        EXPECT_EQ(model->snapshot().applications.size(), 1) << c.label;
    }

    // Once nothing is in force, the same click removes it.
    BlockConfigurationSnapshot free = model->snapshot();
    free.schedules.clear();
    free.activation.lockedUntil.reset();
    loadedWith(free);
    QAbstractButton* remove = button("removeSiteButton");
    // The row chosen in the loop is expected to stay selected across the reload.
    ASSERT_TRUE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("删除所选应用"));
    click(remove);
    EXPECT_TRUE(model->snapshot().applications.isEmpty());
    EXPECT_EQ(list()->model()->rowCount(), 0);
}

} // namespace
