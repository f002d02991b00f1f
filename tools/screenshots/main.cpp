// Renders the application's views in their main states to PNG files, with a fixed clock and
// configuration so that the pictures do not change from run to run. The language is chosen as
// the programs choose it (LC_MESSAGES=en_US.UTF-8 renders the English set), and every text that does not fit
// its label or button is reported.
#include "Shared/ActivityLogStore.h"
#include "Shared/ActivityTallyCodec.h"
#include "Shared/DesktopEntryCatalog.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/PrivateFile.h"
#include "TarnwallApp/App/AddSitePrompt.h"
#include "TarnwallApp/App/AppDelegate.h"
#include "TarnwallApp/App/AppSettingsView.h"
#include "TarnwallApp/App/ApplicationPicker.h"
#include "TarnwallApp/App/MainWindow.h"
#include "TarnwallApp/App/MenuBarContent.h"
#include "TarnwallApp/App/PasswordDialog.h"
#include "TarnwallApp/App/PasswordStore.h"
#include "TarnwallApp/App/RootView.h"
#include "TarnwallApp/App/TarnwallApp.h"
#include "TarnwallApp/App/UnlockWaitView.h"
#include "TarnwallApp/Features/Activity/ActivityView.h"
#include "TarnwallApp/Features/Schedules/ScheduleListView.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"
#include "tests/support/InMemoryUserDefaults.h"
#include "tests/support/SimulatedDesktop.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {
// 10:00 on a Monday in UTC+8.
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-02T02:00:00Z"), Qt::ISODate);

// Time stands still at `instant` until the tool moves it; Studio::tick and main set it directly,
// and the engine reads the same object through the shared pointer.
class FixedClock : public Clock
{
public:
    QDateTime now() const override { return instant; }
    QDateTime instant = kStart;
};

// How wide the part of the widget's contents is that its parents leave visible in `root`; a
// widget scrolled out of sight, even in part, has nothing to say about its width.
std::optional<int> visibleWidth(const QWidget* widget, const QWidget* root)
{
    // Starts in the widget's own coordinates; each step moves the rectangle into the parent's
    // coordinates and cuts it to the parent's rect. For example, a label 200 px wide at x = 900 in
    // a parent 980 px wide keeps 80 px.
    QRect visible = widget->contentsRect();
    for (const QWidget* w = widget; w != root && w->parentWidget(); w = w->parentWidget())
        visible = visible.translated(w->pos()) & w->parentWidget()->rect();
    // A lost height means part of the widget is scrolled or cut off vertically, so its width
    // cannot be judged; callers then treat the text as fitting.
    if (visible.height() < widget->contentsRect().height())
        return std::nullopt;
    return visible.width();
}

// Texts wider than the part of their label or button that shows, as "name: text".
QStringList clippedTexts(QWidget* root)
{
    // Each entry is one line of the report that Studio::save prints and counts.
    QStringList clipped;
    // A layout whose texts need more than the view's size squeezes them.
    if (const QSize needed = root->minimumSizeHint(); needed.width() > root->width())
        clipped.append(
            QStringLiteral("the view: needs %1 px, has %2").arg(needed.width()).arg(root->width()));
    // Falls back to the class name, so unnamed widgets are still reported by something
    // recognisable.
    const auto name = [](const QWidget* widget) {
        return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                              : widget->objectName();
    };
    // Hidden, word-wrapped, empty and rich-text labels are skipped: wrapped text grows downwards
    // instead of being cut off, and rich text is not measured by plain font metrics.
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!label->isVisibleTo(root) || label->wordWrap() || text.isEmpty() || Qt::mightBeRichText(text))
            continue;
        int needed = 0;
        // A multi-line label needs the width of its widest line.
        for (const QString& line : text.split(u'\n'))
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(line));
        // When visibleWidth gives nothing, value_or(needed) makes the comparison needed > needed,
        // which is false, so the label is not reported.
        if (needed > visibleWidth(label, root).value_or(needed))
            clipped.append(name(label) + QStringLiteral(": ") + text);
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // Buttons are judged by their size hint, which already includes the frame and any icon,
        // against the width that shows.
        if (button->isVisibleTo(root) && !button->text().isEmpty() &&
            button->sizeHint().width() > visibleWidth(button, root).value_or(button->sizeHint().width()))
            clipped.append(name(button) + QStringLiteral(": ") + button->text());
    }
    return clipped;
}

// Approves every password request without showing anything.
class GrantingPrompt : public PasswordPrompt
{
public:
    bool requestPassword(const QString&, const QString&) override { return true; }
};

struct Studio
{
    // Holds the sample applications, the configuration and the activity log. The app is declared
    // after it, so the app is destroyed before the folder is removed.
    QTemporaryDir folder;
    // No browsers run on it: a documentation tool never acts on the user's.
    SimulatedDesktop desktop;
    // The same clock object goes to the engine in makeApp, so moving `instant` here moves the
    // app's time.
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::unique_ptr<TarnwallApp> app;
    QString outputFolder;
    bool english = false;
    // The total number of clipped texts across all pictures; any at all makes main return 2.
    int clipped = 0;

    void save(QWidget* widget, const QString& name)
    {
        // Lets pending layout and repaint events run first, so the picture shows the state that
        // was just set up.
        QCoreApplication::processEvents();
        const QString path = outputFolder + u'/' + name + QStringLiteral(".png");
        // The file format follows the .png suffix; a failed write goes to stderr, and each written
        // path goes to stdout.
        if (!widget->grab().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
        for (const QString& text : clippedTexts(widget)) {
            std::fprintf(stderr, "%s: text does not fit: %s\n", qPrintable(name), text.toUtf8().constData());
            ++clipped;
        }
    }

    // Moves the fixed clock and then calls clockTick, since the view model only takes in the new
    // time when ticked.
    void tick(qint64 seconds)
    {
        clock->instant = clock->instant.addSecs(seconds);
        app->viewModel().clockTick();
    }
};

// Seven sites, each with a fresh random id and stamped with kStart, and the activation stamped
// with kStart as well.
BlockConfigurationSnapshot startingConfiguration()
{
    BlockConfigurationSnapshot snapshot;
    const QStringList domains{QStringLiteral("www.youtube.com"), QStringLiteral("bilibili.com"),
                              QStringLiteral("weibo.com"),       QStringLiteral("x.com"),
                              QStringLiteral("reddit.com"),      QStringLiteral("www.zhihu.com"),
                              QStringLiteral("douyin.com")};
    for (const QString& domain : domains)
        snapshot.sites.append(BlockedSite{QUuid::createUuid(), domain, true, kStart});
    snapshot.activation.updatedAt = kStart;
    return snapshot;
}

// A few installed applications in the studio's own XDG data folder, with icons, so that the
// applications tab and its picker show something real without looking at this machine's.
void installSampleApplications(const QString& folder, bool english)
{
    struct Sample
    {
        const char* id;
        const char* name;
        const char* chineseName;
        const char* program;
        const char* colour;
    };
    // The last sample has an empty localised name, so its entry gets no Name[zh_CN] line and shows
    // the same name in both languages.
    const Sample samples[] = {
        {"org.example.StarGame.desktop", "Star Explorer", "星际探索", "star-explorer", "#5AA8AB"},
        {"org.example.Chat.desktop", "Chat", "聊天", "chat", "#4C8BF5"},
        {"org.example.Player.desktop", "Video Player", "视频播放器", "video-player", "#E8684A"},
        {"org.example.GameStore.desktop", "Game Store", "游戏商店", "game-store", "#7E57C2"},
        {"org.example.Notes.desktop", "Notes", "笔记", "notes", "#F2B134"},
        {"chromium.desktop", "Chromium", "", "chromium", "#8A8F98"},
    };
    // Follows the XDG data layout: entries under applications and icons under
    // icons/hicolor/scalable/apps, with the programs in a bin folder beside it.
    const QString data = folder + QStringLiteral("/share");
    QDir().mkpath(data + QStringLiteral("/applications"));
    QDir().mkpath(data + QStringLiteral("/icons/hicolor/scalable/apps"));
    QDir().mkpath(folder + QStringLiteral("/bin"));
    for (const Sample& sample : samples) {
        const QString program = folder + QStringLiteral("/bin/") + QLatin1String(sample.program);
        QFile binary(program);
        // A tiny file with a few bytes, marked executable for its owner, so each entry's Exec line
        // points at an existing executable file.
        if (binary.open(QIODevice::WriteOnly)) {
            binary.write("\x7f"
                         "ELF");
            binary.close();
            binary.setPermissions(binary.permissions() | QFileDevice::ExeOwner);
        }
        QFile icon(data + QStringLiteral("/icons/hicolor/scalable/apps/") + QLatin1String(sample.program) +
                   QStringLiteral(".svg"));
        if (icon.open(QIODevice::WriteOnly)) {
            // A rounded square in the sample's colour with a pale circle in the middle, so each
            // sample has its own icon.
            icon.write(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 48'>"
                                  "<rect x='3' y='3' width='42' height='42' rx='10' fill='") +
                       sample.colour +
                       "'/><circle cx='24' cy='24' r='9' fill='white' fill-opacity='0.85'/></svg>");
        }
        QFile entry(data + QStringLiteral("/applications/") + QLatin1String(sample.id));
        if (entry.open(QIODevice::WriteOnly)) {
            // For the chat sample in Chinese this gives Type=Application, Name=Chat,
            // Name[zh_CN]=聊天, Exec=<folder>/bin/chat %U and Icon=chat.
            QByteArray text = QByteArray("[Desktop Entry]\nType=Application\nName=") + sample.name + '\n';
            // Checks the first character, so the empty name of the last sample is skipped; in
            // English no localised name is written at all.
            if (*sample.chineseName && !english)
                text += QByteArray("Name[zh_CN]=") + sample.chineseName + '\n';
            text += "Exec=" + QFile::encodeName(program) + " %U\nIcon=" + sample.program + '\n';
            entry.write(text);
        }
    }
    // The user data home points at a folder that is never created, and the data dirs list only the
    // samples, so any XDG lookup made later in this process sees just these entries. They are set
    // after the files are written and before makeApp and the catalog at 661 read them.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/no-user-data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data));
}

std::unique_ptr<TarnwallApp> makeApp(Studio& studio, const BlockConfigurationSnapshot& configuration,
                                     bool hasSystemTray = true)
{
    // The configuration is written to the studio folder first, and the app's store then opens that
    // same path, so the app starts from exactly this snapshot; a failure is reported but the run
    // goes on.
    const QString configurationPath = studio.folder.filePath(QStringLiteral("configuration.json"));
    if (const Result<void> saved = ConfigurationStore(configurationPath).saveSnapshot(configuration); !saved)
        std::fprintf(stderr, "could not write the configuration: %s\n", qPrintable(saved.error()));

    TarnwallApp::Services services;
    services.model.store = std::make_unique<ConfigurationStore>(configurationPath);
    // The activity log lives beside the configuration and keeps at most the view model's maximum
    // number of entries.
    services.model.engine.activityLogStore = std::make_unique<ActivityLogStore>(
        AppViewModel::kMaxActivityEntries, studio.folder.filePath(QStringLiteral("activity-log.json")));
    services.model.engine.platform = studio.desktop.blockerPlatform();
    services.model.engine.clock = studio.clock;
    // A fixed offset of +8 h, so kStart (02:00 UTC) shows as 10:00 whatever zone the machine uses.
    services.model.calendar = [] {
        return Calendar(QTimeZone(8 * 3600));
    };
    // A fixed 24-hour format, so times look the same whatever the system locale.
    services.model.formatShortTime = [](QTime time) {
        return time.toString(QStringLiteral("HH:mm"));
    };
    // Output lines are discarded, along with the agent installation and quitting, so the tool
    // never acts on the machine.
    services.model.writeLine = [](const QByteArray&) {
    };
    services.userDefaults = std::make_unique<InMemoryUserDefaults>();
    services.passwordPrompt = std::make_unique<GrantingPrompt>();
    services.installAgent = [] {
    };
    services.quit = [] {
    };
    // No tray icon is shown in either case; hasSystemTray only decides whether the app behaves as
    // if a tray exists.
    services.showsTrayIcon = false;
    services.hasSystemTray = hasSystemTray;
    // A fixed translated status line instead of a query of the real agent, so the settings picture
    // is the same on every machine.
    services.agentStatus = [] {
        return QCoreApplication::translate("AgentStatus", "后台代理：运行中，由 systemd 保持运行");
    };
    return std::make_unique<TarnwallApp>(std::move(services));
}

// Runs `open`, which shows a modal dialog and waits for it, and photographs the dialog before
// closing it.
void photographModal(Studio& studio, const QString& name, const std::function<void()>& open)
{
    // Queued before open() because open() blocks. The dialog's own event loop runs this timer,
    // photographs the active modal widget and closes it, which lets open() return. If no modal
    // widget is up, nothing is saved.
    QTimer::singleShot(0, [&studio, name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            studio.save(modal, name);
            modal->close();
        }
    });
    open();
}
} // namespace

int main(int argc, char* argv[])
{
    // An offscreen screen large enough that sheets get their natural size.
    QTemporaryDir screenFolder;
    // A caller's own platform choice is kept. Otherwise an offscreen screen of 1920×1400 at 96 dpi
    // with device pixel ratio 1 is used, so sizes do not depend on the machine's display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        const QString configuration = screenFolder.filePath(QStringLiteral("screen.json"));
        QFile file(configuration);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": 1920, "height": 1400,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        // Must be set before the QApplication below, which picks its platform when it is
        // constructed.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configuration.toLocal8Bit());
    }
    QApplication application(argc, argv);
    // The language is installed from the system settings; only whether it is English is kept, and
    // that choice drives the sample names and entries.
    const bool english = InterfaceLanguage::installForSystem() == InterfaceLanguage::Language::English;
    Theme::applyApplicationLook(application);

    // Without a Simplified Chinese font the Chinese texts would not render properly, so the run
    // stops with exit code 1.
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
        std::fputs("no Simplified Chinese font is installed (Debian: fonts-noto-cjk)\n", stderr);
        return 1;
    }

    Studio studio;
    // The first argument names the output folder; without one the pictures go to docs/screenshots
    // under the current directory.
    studio.outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    studio.english = english;
    // The sample applications' names as a desktop in that language would show them.
    const QString starExplorer = english ? QStringLiteral("Star Explorer") : QStringLiteral("星际探索");
    const QString videoPlayer = english ? QStringLiteral("Video Player") : QStringLiteral("视频播放器");
    QDir().mkpath(studio.outputFolder);

    // The sample applications and the XDG variables must be in place before the app is made.
    installSampleApplications(studio.folder.path(), english);
    studio.app = makeApp(studio, startingConfiguration());
    TarnwallApp& app = *studio.app;
    MainWindow& window = app.mainWindow();
    RootView& root = app.rootView();
    AppViewModel& model = app.viewModel();
    // Started, then given one pass of the event loop so its first state is laid out before the
    // window is sized.
    app.start();
    QCoreApplication::processEvents();
    window.resize(980, 680);

    // Websites, a length chosen, one row selected.
    auto* slider = root.findChild<QWidget*>(QStringLiteral("durationSlider"));
    // Called by name through the meta-object system, as though the user had moved the slider to
    // 1.5.
    QMetaObject::invokeMethod(slider, "valueEdited", Q_ARG(double, 1.5));
    if (auto* list = root.findChild<QAbstractItemView*>(QStringLiteral("websiteList")))
        list->setCurrentIndex(list->model()->index(2, 0));
    studio.save(&window, QStringLiteral("main-window"));

    root.showAddSite();
    if (AddSitePrompt* prompt = root.addSitePrompt()) {
        prompt->field()->setText(QStringLiteral("news.ycombinator.com"));
        studio.save(prompt, QStringLiteral("add-site-prompt"));
        // Rejected, so the typed site is never added.
        prompt->reject();
    }

    // A lock with 3 h 20 min 10.2 s left.
    model.startDurationLock(3 + 20 / 60.0 + 11 / 3600.0);
    studio.clock->instant = studio.clock->instant.addMSecs(800);
    model.clockTick();
    studio.save(&window, QStringLiteral("main-window-locked"));

    MenuBarContent& menu = app.menuBarContent();
    // Opened at the origin and photographed while open, then closed before the next shot.
    menu.popup(QPoint(0, 0));
    studio.save(&menu, QStringLiteral("menu"));
    menu.close();

    // The stop is requested with a 90-minute delay: the countdown opens.
    root.showSettings();
    if (AppSettingsView* settings = root.settingsSheet()) {
        // Set through the property system on the slider found by name; the settings are
        // photographed with this value and closed before the lock button is pressed.
        settings->findChild<QWidget*>(QStringLiteral("cancelDelaySlider"))->setProperty("value", 90);
        studio.save(settings, QStringLiteral("settings-locked"));
        settings->close();
    }
    // Clicked by name through the meta-object system; the event pass after it lets the wait sheet
    // open.
    QMetaObject::invokeMethod(root.findChild<QWidget*>(QStringLiteral("lockButton")), "click");
    QCoreApplication::processEvents();
    if (UnlockWaitView* wait = root.unlockWaitSheet()) {
        // The clock moves 1500 s, so the sheet is photographed 25 minutes into its wait.
        studio.tick(25 * 60);
        studio.save(wait, QStringLiteral("unlock-wait"));
        wait->close();
    }

    // Blocking off again, a password set, the settings with a message.
    model.stopDurationLock();
    // The tick lets the view model take in the stopped lock before the settings open.
    studio.tick(1);
    app.passwordStore().setPassword(QStringLiteral("correct horse"));
    root.showSettings();
    if (AppSettingsView* settings = root.settingsSheet()) {
        // A wrong current password with a matching new pair, then a save, so the sheet is
        // photographed showing its response to that attempt.
        settings->findChild<QLineEdit*>(QStringLiteral("currentPasswordField"))
            ->setText(QStringLiteral("wrong"));
        settings->findChild<QLineEdit*>(QStringLiteral("newPasswordField"))->setText(QStringLiteral("abc"));
        settings->findChild<QLineEdit*>(QStringLiteral("confirmPasswordField"))
            ->setText(QStringLiteral("abc"));
        QMetaObject::invokeMethod(settings->findChild<QWidget*>(QStringLiteral("savePasswordButton")),
                                  "click");
        studio.save(settings, QStringLiteral("settings-password"));
        settings->close();
    }

    // Plans: one schedule in force (10:00 falls in 09:00–18:00), one across midnight.
    root.selectTab(FocusTab::plans);
    // Photographed before any schedule exists, for the empty state.
    studio.save(&window, QStringLiteral("main-window-plans-empty"));
    model.addDailySchedule();
    model.addDailySchedule();
    QList<ScheduleWindow> schedules = model.schedules();
    // Only when both additions came through: the second becomes 22:00 (1320) to 06:30 (390), a
    // start after its end, which is how a window across midnight is given.
    if (schedules.size() == 2) {
        ScheduleWindow night = schedules[1];
        night.startMinuteOfDay = 22 * 60;
        night.endMinuteOfDay = 6 * 60 + 30;
        model.updateSchedule(night);
    }
    studio.tick(1);
    studio.save(&window, QStringLiteral("main-window-plans"));
    menu.popup(QPoint(0, 0));
    studio.save(&menu, QStringLiteral("menu-schedule"));
    menu.close();

    // Reads the XDG data folders set by installSampleApplications, so only the sample entries can
    // be found; a missing entry is skipped and the result of adding it is ignored.
    const DesktopEntryCatalog installed;
    for (const char* id :
         {"org.example.StarGame.desktop", "org.example.Chat.desktop", "org.example.Player.desktop"}) {
        if (const Result<DesktopEntry> entry = installed.find(QLatin1String(id)); entry)
            static_cast<void>(model.addApplication(entry.value()));
    }
    root.selectTab(FocusTab::applications);
    if (auto* list = root.findChild<QAbstractItemView*>(QStringLiteral("applicationList")))
        list->setCurrentIndex(list->model()->index(1, 0));
    studio.save(&window, QStringLiteral("main-window-applications"));

    // The picker with a browser chosen: it says in one line why it cannot be added.
    root.showApplicationPicker();
    // If the picker lists the sample named Chromium, it is selected before the picture; the picker
    // is then rejected, so nothing is added.
    if (ApplicationPicker* picker = root.applicationPicker()) {
        const QList<QListWidgetItem*> chromium =
            picker->choices()->findItems(QStringLiteral("Chromium"), Qt::MatchExactly);
        if (!chromium.isEmpty())
            picker->choices()->setCurrentItem(chromium.first());
        studio.save(picker, QStringLiteral("application-picker"));
        picker->reject();
    }

    // The activity tab: nothing recorded, one day with thousands, a month of days.
    if (auto* activity = root.findChild<ActivityView*>(QStringLiteral("activityView"))) {
        const QString logPath = studio.folder.filePath(QStringLiteral("activity-log.json"));
        // Runs `show`, then waits in a local loop until the view reports it has reloaded or 5 s
        // pass, whichever comes first, and photographs the whole window.
        const auto shown = [&](const QString& name, const std::function<void()>& show) {
            QEventLoop loop;
            QObject::connect(activity, &ActivityView::reloaded, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            show();
            loop.exec();
            studio.save(&window, name);
        };
        const auto writeTally = [&](const ActivityTally& tally) {
            // The tally is encoded and written in one atomic step to the file the tally store
            // keeps beside the activity log, which the view reads on its next reload.
            if (const Result<void> written = PrivateFile::writeAtomically(
                    ActivityTallyStore::filePathBeside(logPath), ActivityTallyCodec::encode(tally));
                !written)
                std::fprintf(stderr, "could not write the tally: %s\n", qPrintable(written.error()));
        };
        shown(QStringLiteral("main-window-activity-empty"), [&] { root.selectTab(FocusTab::activity); });

        const Calendar calendar = model.calendar();
        // Today in the calendar's zone at the current fixed instant, so the tallies land on the
        // day the view counts as today.
        const QDate today = calendar.toLocal(studio.clock->instant).date();
        {
            // Opened in a block of its own, so the store is gone before the view reloads; each
            // call's result() is taken and dropped.
            ActivityLogStore log(AppViewModel::kMaxActivityEntries, logPath);
            const struct
            {
                int minutesAgo;
                const char* host;
                const char* rule;
            } pages[] = {{58, "forum.example.org", "forum.example.org"}, {31, "video.example", "video.example"},
                         {9, "m.news.example", "news.example"},         {2, "www.video.example", "video.example"}};
            (void)log
                .recordApplicationClosing(
                    starExplorer, ClosedApplication{QStringLiteral("org.example.StarGame.desktop"), 4242},
                    studio.clock->instant.addSecs(-60 * 70))
                .result();
            for (const auto& page : pages)
                (void)log.record(QLatin1String(page.host), QLatin1String(page.rule), std::nullopt,
                                 studio.clock->instant.addSecs(-60 * page.minutesAgo))
                    .result();
        }
        // Counts in the thousands for one day, to show that large numbers fit.
        ActivityTally busyDay;
        busyDay.days[today].sites = {{QStringLiteral("video.example"), 3412},
                                     {QStringLiteral("news.example"), 1288},
                                     {QStringLiteral("forum.example.org"), 306}};
        busyDay.days[today].applications = {{starExplorer, 23}};
        writeTally(busyDay);
        shown(QStringLiteral("main-window-activity-busy-day"), [&] { activity->reload(); });

        ActivityTally month;
        const char* rules[] = {"video.example", "news.example", "forum.example.org", "shop.example", "chat.example"};
        // Thirty days back from today, with five rules per day.
        for (int back = 0; back < 30; ++back) {
            DayTally& day = month.days[today.addDays(-back)];
            for (int r = 0; r < 5; ++r) {
                // The formula spreads counts unevenly, and each later rule loses 8 more: back 1,
                // rule 0 gives 37 % 41 = 37, while rule 1 gives 90 % 41 − 8 = 0. Only counts above
                // zero are stored, so some days lack some rules.
                const qint64 count = (back * 37 + r * 53) % 41 - 8 * r;
                if (count > 0)
                    day.sites.insert(QLatin1String(rules[r]), count);
            }
            // Every third day (0, 3, 6, …) closes the first application 2 + back % 7 times: 2, 5,
            // 8, then 4 on day 9. Days 1, 6, 11, … also close the video player 4 times.
            if (back % 3 == 0)
                day.applications.insert(starExplorer, 2 + back % 7);
            if (back % 5 == 1)
                day.applications.insert(videoPlayer, 4);
        }
        writeTally(month);
        shown(QStringLiteral("main-window-activity"), [&] { activity->reload(); });
        // Back on the websites tab, so the window is in its first state for the shots that follow.
        root.selectTab(FocusTab::websites);
    }

    // The two modal alerts: the quit refusal during a lock and the password prompt.
    photographModal(studio, QStringLiteral("quit-refused"),
                    [&app] { app.delegate().applicationShouldTerminate(); });
    // A dialog over the real password store, with a callback that does nothing.
    PasswordDialog passwordDialog(
        app.passwordStore(), [] {}, &window);
    photographModal(studio, QStringLiteral("password-prompt"), [&passwordDialog] {
        passwordDialog.requestPassword(
            QCoreApplication::translate("AppDelegate", "退出 Tarnwall"),
            QCoreApplication::translate("AppDelegate", "请输入设置密码以退出软件。"));
    });

    // Every bundled symbol, for a look at the icon set.
    const QStringList symbols = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")});
    // Four columns of 170 × 90 px cells; (n + 3) / 4 rounds the rows up, so 10 symbols give 3 rows
    // and a 680 × 270 image.
    QImage sheet(QSize(4 * 170, int((symbols.size() + 3) / 4) * 90), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.setFont(Theme::font(12));
        painter.setPen(Theme::darkGrey());
        for (qsizetype i = 0; i < symbols.size(); ++i) {
            // Removes the ".svg" suffix to get the symbol's name.
            const QString name = symbols[i].chopped(4);
            const QPoint origin(int(i % 4) * 170, int(i / 4) * 90);
            // The application's own icon is drawn from the app icon; every other symbol is drawn
            // tinted in the theme's teal.
            const QImage glyph = name == QStringLiteral("io.tarnwall.Tarnwall")
                                     ? SymbolIcons::applicationIcon().pixmap(48, 48).toImage()
                                     : SymbolIcons::image(name, QSize(48, 48), Theme::tarnwallTeal());
            // An offset of 61 = (170 − 48) / 2 centres the 48 px glyph in its cell, and the name
            // goes on the line below it.
            painter.drawImage(origin + QPoint(61, 10), glyph);
            painter.drawText(QRect(origin + QPoint(0, 64), QSize(170, 20)), Qt::AlignCenter, name);
        }
    }
    // The sheet is not checked for clipped text, and a failed write is not reported.
    sheet.save(studio.outputFolder + QStringLiteral("/symbols.png"));

    // A desktop without a tray: the tray menu's controls in the window.
    studio.app.reset();
    // Back to kStart, so this picture shows the same time as the first ones.
    studio.clock->instant = kStart;
    studio.app = makeApp(studio, startingConfiguration(), false);
    studio.app->start();
    QCoreApplication::processEvents();
    studio.app->mainWindow().resize(980, 680);
    // Turned on and ticked once, so the window shows the active state with the tray controls in
    // it.
    studio.app->viewModel().toggleEnabled();
    studio.tick(1);
    studio.save(&studio.app->mainWindow(), QStringLiteral("main-window-no-tray"));

    // Destroyed while the QApplication still exists. Exit code 2 means some text did not fit and 0
    // means every text fit.
    studio.app.reset();
    if (studio.clipped > 0) {
        std::fprintf(stderr, "texts that do not fit: %d\n", studio.clipped);
        return 2;
    }
    return 0;
}
