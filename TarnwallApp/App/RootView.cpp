/*
 * Builds the main window's content. A top bar holds the lock button, duration slider, countdown,
 * +1-hour and settings buttons. A card holds a tab bar over four stacked pages, and a bottom bar
 * holds add, remove, import and export. refresh recomputes everything shown from AppViewModel on
 * each snapshot and clock change; the two lists sync separately and rebuild only when their models
 * report a change. Actions that change the model are posted with postMainThreadTask instead of
 * running inside the click handler. The sheets are created on demand, deleted on close, and kept
 * in members that are tested before each use.
 */
#include "RootView.h"

#include "SiteListTransfer.h"
#include "TarnwallApp/Features/Activity/ActivityView.h"
#include "Shared/Strict/StrictStatusWatch.h"

#include "AddSitePrompt.h"
#include "AppSettingsView.h"
#include "ApplicationIcons.h"
#include "ApplicationListModel.h"
#include "ApplicationPicker.h"
#include "Shared/DesktopEntryCatalog.h"
#include "CancelDelaySetting.h"
#include "DurationSlider.h"
#include "PasswordPrompt.h"
#include "Shared/ActivationRules.h"
#include "TarnwallApp/Features/Schedules/ScheduleListView.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/MainThreadTask.h"
#include "TarnwallApp/Widgets/SymbolButton.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"
#include "TarnwallApp/Widgets/UiLogging.h"
#include "UnlockWaitView.h"
#include "WebsiteListModel.h"
#include "WebsiteListView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// A one-pixel translucent line between the tab bar, the pages and the bottom bar.
QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,26); border: none;"));
    return line;
}

// Setting an equal font still relayouts; the clock redraws every second.
void setFontIfChanged(QWidget* widget, const QFont& font)
{
    if (widget->font() != font)
        widget->setFont(font);
}

} // namespace

RootView::RootView(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, PasswordStore& passwordStore,
                   UserDefaults& userDefaults, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_passwordPrompt(passwordPrompt),
      m_passwordStore(passwordStore), m_userDefaults(userDefaults),
      m_cancelUnlockDelayHours(new CancelDelaySetting(userDefaults, this)),
      m_applicationIcons(std::make_unique<ApplicationIcons>(DesktopEntryCatalog::systemDataFolders()))
{
    setObjectName(QStringLiteral("rootView"));
    // Autofill makes the palette's Window colour paint behind the panels.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::windowBackground());
    setPalette(background);

    // Kept as a member so that setStatusStrip can later insert a strip above the top bar.
    m_column = new QVBoxLayout(this);
    QVBoxLayout* column = m_column;
    column->setContentsMargins(14, 8, 14, 14);
    column->setSpacing(14);
    column->addWidget(makeTopBar());
    // Shown only while the stored configuration cannot be read.
    m_storedConfigurationNotice = new QLabel(this);
    m_storedConfigurationNotice->setObjectName(QStringLiteral("storedConfigurationNotice"));
    m_storedConfigurationNotice->setWordWrap(true);
    m_storedConfigurationNotice->setStyleSheet(QStringLiteral(
        "QLabel { background: #FFF4E5; color: #8A4B00; border: 1px solid #F0C890; border-radius: 8px; padding: 6px 10px; }"));
    m_storedConfigurationNotice->hide();
    column->addWidget(m_storedConfigurationNotice);
    // Stretch factor 1: the card takes all the height left over by the top bar and the notice.
    column->addWidget(makeContentCard(), 1);

    // The lists are synced before refresh because syncing can drop a selected id that has gone,
    // and refresh reads those ids for the remove button.
    connect(&m_viewModel, &AppViewModel::snapshotChanged, this, [this] {
        refreshWebsiteList();
        refreshApplicationList();
        refresh();
    });
    // Clock ticks leave the lists alone; they may only end the unlock wait and move the countdown.
    connect(&m_viewModel, &AppViewModel::nowChanged, this, [this] {
        closeUnlockWaitIfDue();
        refresh();
    });
    // The first fill, since no signal has arrived yet.
    refreshWebsiteList();
    refreshApplicationList();
    refresh();
}

RootView::~RootView() = default;

// Layout

QWidget* RootView::makeTopBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setStyleSheet(Theme::panelStyle(bar->objectName()));
    bar->setFixedHeight(58);

    m_lockButton = new SymbolButton(QStringLiteral("play.fill"), 27, 38, bar);
    m_lockButton->setObjectName(QStringLiteral("lockButton"));
    connect(m_lockButton, &SymbolButton::clicked, this, &RootView::lockButtonClicked);

    // The range runs from 0 to the maximum lock length in hours, with a step of 1/60, so values
    // snap to whole minutes.
    m_slider = new DurationSlider(0, ActivationRules::kMaximumLockHours, 1.0 / 60, 28, 5, bar);
    m_slider->setObjectName(QStringLiteral("durationSlider"));
    // A drag only sets the pending length; no lock starts until the lock button is pressed.
    connect(m_slider, &DurationSlider::valueEdited, this, [this](double hours) {
        m_durationHours = hours;
        refresh();
    });

    m_timeText = new QLabel(bar);
    m_timeText->setObjectName(QStringLiteral("timeText"));
    // A fixed width keeps the changing digits from shifting the slider.
    m_timeText->setFixedWidth(132);
    m_timeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeText->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::timeText()) +
                              QStringLiteral("; background: transparent; border: none;"));

    m_addHourButton = new SymbolButton(QStringLiteral("plus.circle.fill"), 30, 34, bar);
    m_addHourButton->setObjectName(QStringLiteral("addHourButton"));
    m_addHourButton->setSymbolColor(Theme::tarnwallTeal(), Theme::withAlpha(Theme::secondaryText(), 0.35));
    connect(m_addHourButton, &SymbolButton::clicked, this, &RootView::addLockTime);

    m_settingsButton = new SymbolButton(QStringLiteral("gearshape"), 32, 38, bar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setToolTip(tr("Tarnwall 设置"));
    m_settingsButton->setAccessibleName(tr("Tarnwall 设置"));
    connect(m_settingsButton, &SymbolButton::clicked, this, &RootView::showSettings);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(20);
    row->addWidget(m_lockButton);
    row->addWidget(m_slider, 1);
    row->addWidget(m_timeText);
    row->addWidget(m_addHourButton);
    row->addWidget(m_settingsButton);
    return bar;
}

QWidget* RootView::makeContentCard()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("contentCard"));
    card->setStyleSheet(Theme::panelStyle(card->objectName()));

    // Pages are added in FocusTab order, so int(tab) is both the page index and the button id used
    // in refresh.
    m_tabContent = new QStackedWidget(card);
    m_tabContent->setObjectName(QStringLiteral("tabContent"));
    m_tabContent->setMinimumHeight(360);
    m_tabContent->setStyleSheet(
        QStringLiteral("QStackedWidget#tabContent { background: transparent; border: none; }"));
    m_tabContent->addWidget(makeWebsiteList());
    m_scheduleList = new ScheduleListView(m_viewModel, m_tabContent);
    m_tabContent->addWidget(m_scheduleList);
    m_tabContent->addWidget(makeApplicationList());
    m_activityView = new ActivityView(m_viewModel, m_tabContent);
    m_tabContent->addWidget(m_activityView);

    auto* column = new QVBoxLayout(card);
    // Inside the border, so that the rounded corners stay visible.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(makeTabBar());
    column->addWidget(makeDivider(card));
    column->addWidget(m_tabContent, 1);
    column->addWidget(makeDivider(card));
    column->addWidget(makeBottomBar());
    return card;
}

QWidget* RootView::makeTabBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tabBar"));
    bar->setFixedHeight(52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The group is exclusive and keyed by int(tab); idClicked turns a click back into a FocusTab.
    m_tabButtons = new QButtonGroup(this);
    m_tabButtons->setExclusive(true);
    for (const FocusTab tab : allFocusTabs) {
        auto* button = new QPushButton(focusTabTitle(tab), bar);
        // For example, tabButton2 for the applications tab.
        button->setObjectName(QStringLiteral("tabButton%1").arg(int(tab)));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Reached by the Tab key but not focused by a mouse click.
        button->setFocusPolicy(Qt::TabFocus);
        m_tabButtons->addButton(button, int(tab));
        row->addWidget(button, 1);
    }
    connect(m_tabButtons, &QButtonGroup::idClicked, this, [this](int id) { selectTab(FocusTab(id)); });
    return bar;
}

QWidget* RootView::makeWebsiteList()
{
    m_websiteListModel = new WebsiteListModel(this);
    m_websiteList = new WebsiteListView(this);
    m_websiteList->setModel(m_websiteListModel);
    connect(m_websiteList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RootView::websiteSelectionChanged);
    return m_websiteList;
}

QWidget* RootView::makeApplicationList()
{
    // Icons by desktop file id, looked up once per list change.
    m_applicationListModel = new ApplicationListModel(
        [this](const QString& desktopFileID) {
            // A new catalog is created for each lookup; an id the catalog does not know passes an
            // empty icon name on to ApplicationIcons.
            const Result<DesktopEntry> entry = DesktopEntryCatalog().find(desktopFileID);
            return m_applicationIcons->icon(entry ? entry->icon : QString());
        },
        this);
    // The same list view class as the websites, paired with its own model.
    m_applicationList = new WebsiteListView(this);
    m_applicationList->setObjectName(QStringLiteral("applicationList"));
    m_applicationList->setModel(m_applicationListModel);
    connect(m_applicationList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RootView::applicationSelectionChanged);
    return m_applicationList;
}

QWidget* RootView::makeBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setFixedHeight(60);

    // One add button and one remove button serve both lists; addButtonClicked and
    // removeButtonClicked route by the selected tab.
    m_addSiteButton = new SymbolButton(QStringLiteral("plus"), 23, 34, bar);
    m_addSiteButton->setObjectName(QStringLiteral("addSiteButton"));
    m_addSiteButton->setSymbolColor(Theme::darkGrey());
    m_addSiteButton->setToolTip(tr("添加网站"));
    m_addSiteButton->setAccessibleName(tr("添加网站"));
    connect(m_addSiteButton, &SymbolButton::clicked, this, &RootView::addButtonClicked);

    m_removeSiteButton = new SymbolButton(QStringLiteral("minus"), 23, 34, bar);
    m_removeSiteButton->setObjectName(QStringLiteral("removeSiteButton"));
    m_removeSiteButton->setSymbolColor(Theme::darkGrey(), Theme::withAlpha(Theme::secondaryText(), 0.4));
    connect(m_removeSiteButton, &SymbolButton::clicked, this, &RootView::removeButtonClicked);

    m_siteListTransfer = new SiteListTransfer(m_viewModel, this);
    // Shared look for the flat text buttons, with bar captured as their parent.
    const auto textButton = [bar](const QString& objectName, const QString& text, const QString& help) {
        auto* button = new QPushButton(text, bar);
        button->setObjectName(objectName);
        button->setToolTip(help);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Theme::font(15));
        button->setStyleSheet(QStringLiteral("QPushButton { color: ") + Theme::css(Theme::darkGrey()) +
                              QStringLiteral("; border: none; padding: 4px 8px; }"));
        return button;
    };
    m_importButton =
        textButton(QStringLiteral("importSitesButton"), tr("导入…"), tr("从文本文件或 hosts 文件添加网站"));
    connect(m_importButton, &QPushButton::clicked, m_siteListTransfer, &SiteListTransfer::chooseAndImport);
    m_exportButton =
        textButton(QStringLiteral("exportSitesButton"), tr("导出…"), tr("把网站列表存为文本文件"));
    connect(m_exportButton, &QPushButton::clicked, m_siteListTransfer, &SiteListTransfer::chooseAndExport);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(8);
    row->addWidget(m_addSiteButton);
    row->addWidget(m_removeSiteButton);
    row->addStretch();
    row->addWidget(m_importButton);
    row->addWidget(m_exportButton);
    return bar;
}

// State

double RootView::cancelUnlockDelayHours() const
{
    return m_cancelUnlockDelayHours->hours();
}

bool RootView::isScheduleActive() const
{
    return m_viewModel.activeSchedule().has_value();
}

double RootView::visibleDurationHours() const
{
    // While a lock runs, the slider shows the time left (5,400,000 ms gives 1.5 hours); otherwise
    // it shows the length the user chose.
    if (const auto remaining = m_viewModel.remainingLockMs())
        return *remaining / 3'600'000.0;
    return m_durationHours;
}

QString RootView::timeText() const
{
    // HH:MM:SS while blocking, HH:MM otherwise.
    if (m_viewModel.isBlockingActive()) {
        qint64 seconds = 0;
        // The remaining time is rounded up: 1,001 ms shows 00:00:02 and 1,000 ms shows 00:00:01.
        if (const auto remaining = m_viewModel.remainingLockMs()) {
            // From whole milliseconds, so that a lock of exactly n seconds never reads n + 1.
            seconds = (*remaining + 999) / 1000;
        } else {
            // Blocking without a remaining lock time shows the chosen length, rounded up to whole
            // seconds.
            seconds = qint64(std::ceil(m_durationHours * 3600));
        }
        // For example, 3,725 s reads 01:02:05.
        return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    }
    // Rounded to the nearest minute: 1.4999 h is 89.994 min, which rounds to 90 and reads 01:30.
    const long long minutes = std::llround(visibleDurationHours() * 60);
    return QString::asprintf("%02lld:%02lld", minutes / 60, minutes % 60);
}

AppSettingsView* RootView::settingsSheet() const
{
    // Only a visible sheet counts, so a closed one yields null even before its deferred deletion.
    return m_settingsSheet && m_settingsSheet->isVisible() ? m_settingsSheet.data() : nullptr;
}

UnlockWaitView* RootView::unlockWaitSheet() const
{
    return m_unlockWaitSheet && m_unlockWaitSheet->isVisible() ? m_unlockWaitSheet.data() : nullptr;
}

AddSitePrompt* RootView::addSitePrompt() const
{
    return m_addSitePrompt && m_addSitePrompt->isVisible() ? m_addSitePrompt.data() : nullptr;
}

ApplicationPicker* RootView::applicationPicker() const
{
    return m_applicationPicker && m_applicationPicker->isVisible() ? m_applicationPicker.data() : nullptr;
}

// Actions

void RootView::lockButtonClicked()
{
    // Deferred to a posted task, so the modal password prompt and the model change run outside the
    // button's click handling.
    postMainThreadTask(this, [this] {
        // Decided when the task runs, from the state at that moment.
        if (m_viewModel.isBlockingActive()) {
            if (!m_passwordPrompt.requestPassword(tr("取消锁定"), tr("请输入设置密码以取消当前锁定。")))
                return;
            // Asks the model to stop after the configured delay; the model may set a pending
            // unlock time instead of ending at once, and the next call reads it.
            m_viewModel.requestStopDurationLock(m_cancelUnlockDelayHours->hours());
            presentUnlockWaitIfNeeded();
        } else {
            m_viewModel.startDurationLock(m_durationHours);
        }
    });
}

void RootView::addLockTime()
{
    postMainThreadTask(this, [this] {
        // The length with one more hour, or no value when that is not allowed; refresh greys the
        // button by the same test.
        const auto hours = ActivationRules::lengthWithOneMoreHour(visibleDurationHours());
        if (isScheduleActive() || !hours)
            return;
        // Extends a running lock, or starts a new one of that length.
        if (m_viewModel.isBlockingActive())
            m_viewModel.updateDurationLock(*hours);
        else
            m_viewModel.startDurationLock(*hours);
    });
}

void RootView::presentUnlockWaitIfNeeded()
{
    // The model has just decided when the lock ends; with no delay it ended at once.
    const OptionalInstant& pendingUntil = m_viewModel.snapshot().activation.pendingUnlockUntil;
    // A pending time at or before now means there is no wait to show: any open sheet closes and
    // the stored end is cleared.
    if (!pendingUntil || *pendingUntil <= m_viewModel.now()) {
        if (m_unlockWaitSheet)
            m_unlockWaitSheet->close();
        m_unlockWaitUntil.reset();
        return;
    }
    m_unlockWaitUntil = *pendingUntil;

    // There is at most one sheet; a second request moves the open sheet's end time instead of
    // opening another.
    if (!m_unlockWaitSheet) {
        m_unlockWaitSheet = new UnlockWaitView(m_unlockWaitUntil, m_viewModel.now(), this);
        m_unlockWaitSheet->setAttribute(Qt::WA_DeleteOnClose);
        m_unlockWaitSheet->setWindowModality(Qt::WindowModal);
    } else {
        m_unlockWaitSheet->setUnlockWaitUntil(m_unlockWaitUntil);
    }
    // open shows it window-modal without blocking here, unlike exec.
    m_unlockWaitSheet->open();
}

void RootView::closeUnlockWaitIfDue()
{
    // Runs on every clock tick, so the sheet closes on the first tick at or after the stored end.
    if (m_unlockWaitUntil && m_viewModel.now() >= *m_unlockWaitUntil) {
        if (m_unlockWaitSheet)
            m_unlockWaitSheet->close();
        m_unlockWaitUntil.reset();
    }
}

void RootView::showSettings()
{
    // A second request only brings the existing sheet forward.
    if (m_settingsSheet) {
        m_settingsSheet->raise();
        return;
    }
    // The sheet gets the lock state at creation; refresh keeps it current through setLockActive
    // while it is open.
    m_settingsSheet = new AppSettingsView(
        *m_cancelUnlockDelayHours, m_viewModel.isBlockingActive(),
        m_browserConnections, m_passwordStore, m_userDefaults, this);
    m_settingsSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsSheet->setWindowModality(Qt::WindowModal);
    if (m_agentStatusProvider)
        m_settingsSheet->setAgentStatus(m_agentStatusProvider());
    // The strict-mode section is set up for the user named in the USER environment variable.
    m_settingsSheet->addStrictModeSection(m_strictWatch, qEnvironmentVariable("USER"));
    m_settingsSheet->open();
}

void RootView::setStatusStrip(QWidget* strip)
{
    // Re-parented to this view and put first in the column, above the top bar.
    strip->setParent(this);
    m_column->insertWidget(0, strip);
}

void RootView::setAgentStatusProvider(std::function<QString()> provider)
{
    m_agentStatusProvider = std::move(provider);
}

void RootView::showAddSite()
{
    if (m_addSitePrompt) {
        m_addSitePrompt->raise();
        return;
    }
    m_addSitePrompt = new AddSitePrompt(this);
    m_addSitePrompt->setAttribute(Qt::WA_DeleteOnClose);
    m_addSitePrompt->setWindowModality(Qt::WindowModal);
    connect(m_addSitePrompt, &QDialog::accepted, this,
            [this, prompt = m_addSitePrompt.data()] { addDraftSite(prompt->draftDomain()); });
    m_addSitePrompt->open();
}

void RootView::addButtonClicked()
{
    // On the applications tab the add button picks an application; on the other tabs it adds a
    // site.
    if (m_selectedTab == FocusTab::applications)
        showApplicationPicker();
    else
        showAddSite();
}

void RootView::removeButtonClicked()
{
    if (m_selectedTab == FocusTab::applications)
        deleteSelectedApplication();
    else
        deleteSelectedSite();
}

void RootView::showApplicationPicker()
{
    if (m_applicationPicker) {
        m_applicationPicker->raise();
        return;
    }
    QStringList blockedIDs;
    // The ids already blocked are passed so that the picker knows them.
    for (const BlockedApplication& application : m_viewModel.snapshot().applications)
        blockedIDs.append(application.desktopFileID);
    m_applicationPicker =
        new ApplicationPicker(DesktopEntryCatalog().applications(), *m_applicationIcons, blockedIDs, this);
    m_applicationPicker->setAttribute(Qt::WA_DeleteOnClose);
    m_applicationPicker->setWindowModality(Qt::WindowModal);
    connect(m_applicationPicker, &QDialog::accepted, this, [this, picker = m_applicationPicker.data()] {
        // Accepted without a choice: nothing is added.
        const std::optional<DesktopEntry> entry = picker->chosenEntry();
        if (!entry)
            return;
        postMainThreadTask(this, [this, entry = *entry] {
            // A refused addition is only logged.
            if (const Result<void> added = m_viewModel.addApplication(entry); !added)
                qCInfo(lcUi).noquote() << QStringLiteral("未添加应用：") + added.error();
        });
    });
    m_applicationPicker->open();
}

void RootView::deleteSelectedApplication()
{
    // Refused during a duration lock, the same rule that disables the remove button in refresh.
    if (!m_selectedApplicationID || m_viewModel.isDurationLockActive())
        return;
    const QUuid id = *m_selectedApplicationID;
    // The selection is cleared and refresh runs before the posted deletion, so the button greys at
    // once and a second click finds nothing to remove.
    m_selectedApplicationID.reset();
    m_applicationList->clearSelection();
    refresh();
    postMainThreadTask(this, [this, id] { m_viewModel.deleteApplications({id}); });
}

void RootView::applicationSelectionChanged()
{
    const QModelIndexList selected = m_applicationList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        m_selectedApplicationID.reset();
    else
        m_selectedApplicationID = m_applicationListModel->application(selected.first().row()).id;
    refresh();
}

void RootView::addDraftSite(const QString& draftDomain)
{
    // As typed: cleaning the text up is the model's job.
    postMainThreadTask(this, [this, draftDomain] { m_viewModel.addSite(draftDomain, true); });
}

void RootView::deleteSelectedSite()
{
    if (!m_selectedSiteID || m_viewModel.isDurationLockActive())
        return;
    const QUuid id = *m_selectedSiteID;
    m_selectedSiteID.reset();
    m_websiteList->clearSelection();
    refresh();
    postMainThreadTask(this, [this, id] { m_viewModel.deleteSites({id}); });
}

void RootView::websiteSelectionChanged()
{
    const QModelIndexList selected = m_websiteList->selectionModel()->selectedRows();
    if (selected.isEmpty())
        m_selectedSiteID.reset();
    else
        m_selectedSiteID = m_websiteListModel->site(selected.first().row()).id;
    refresh();
}

void RootView::selectTab(FocusTab tab)
{
    m_selectedTab = tab;
    refresh();
}

// Drawing

void RootView::refreshWebsiteList()
{
    // The model hands out the same sorted list until the sites change: most snapshot changes
    // (the lock, the pause, the clock's transitions) cost nothing here.
    QScrollBar* scrollBar = m_websiteList->verticalScrollBar();
    const int scrolledTo = scrollBar->value();
    // setSites reports whether the list changed; an unchanged list means no reset, so the
    // selection and scroll position need no restoring.
    if (!m_websiteListModel->setSites(m_viewModel.sites()))
        return;

    // A reset forgets the selection and the scroll position; the selected site is kept by id,
    // and dropped once it is gone.
    m_websiteList->doItemsLayout();
    // rowOf gives -1 for an id no longer in the list.
    const int row = m_selectedSiteID ? m_websiteListModel->rowOf(*m_selectedSiteID) : -1;
    if (row >= 0) {
        m_websiteList->selectionModel()->setCurrentIndex(
            m_websiteListModel->index(row), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        m_selectedSiteID.reset();
    }
    // Restores the offset read before the reset.
    scrollBar->setValue(scrolledTo);
}

void RootView::refreshApplicationList()
{
    // Same steps as the website list, except the scroll position is not kept.
    if (!m_applicationListModel->setApplications(m_viewModel.applications()))
        return;
    m_applicationList->doItemsLayout();
    const int row = m_selectedApplicationID ? m_applicationListModel->rowOf(*m_selectedApplicationID) : -1;
    if (row >= 0) {
        m_applicationList->selectionModel()->setCurrentIndex(m_applicationListModel->index(row),
                                                             QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    } else {
        m_selectedApplicationID.reset();
    }
}

void RootView::refresh()
{
    // An empty notice hides the banner.
    const QString notice = m_viewModel.storedConfigurationNotice();
    m_storedConfigurationNotice->setText(notice);
    m_storedConfigurationNotice->setVisible(!notice.isEmpty());

    const bool isBlockingActive = m_viewModel.isBlockingActive();
    const bool isScheduleActive = this->isScheduleActive();
    const double visible = visibleDurationHours();

    m_lockButton->setSymbol(isBlockingActive ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                            Theme::tarnwallTeal(), Theme::withAlpha(Theme::secondaryText(), 0.35));
    // While a schedule holds the lock, this button cannot start or stop it.
    m_lockButton->setEnabled(!isScheduleActive);
    const QString lockHelp =
        isScheduleActive ? tr("计划锁定中，请到计划页关闭或调整计划") : tr("开始或取消锁定");
    m_lockButton->setToolTip(lockHelp);
    m_lockButton->setAccessibleName(lockHelp);

    // setValue does not emit valueEdited, so this cannot loop back into m_durationHours.
    m_slider->setValue(visible);
    // The length cannot be dragged while blocking; the slider then shows the time left.
    m_slider->setEnabled(!isBlockingActive);

    // The longer HH:MM:SS text uses size 28 and HH:MM uses 31, within the same fixed width.
    setFontIfChanged(m_timeText, Theme::digitsFont(isBlockingActive ? 28 : 31));
    m_timeText->setText(timeText());

    m_addHourButton->setEnabled(!isScheduleActive && ActivationRules::lengthWithOneMoreHour(visible));
    const QString addHourHelp = isBlockingActive ? tr("增加 1 小时锁定时间") : tr("增加 1 小时");
    m_addHourButton->setToolTip(addHourHelp);
    m_addHourButton->setAccessibleName(addHourHelp);

    const int tabIndex = int(m_selectedTab);
    m_tabContent->setCurrentIndex(tabIndex);
    // Each tab button is restyled; the stylesheet is applied only when it differs, as with the
    // fonts.
    for (QAbstractButton* button : m_tabButtons->buttons()) {
        const int id = m_tabButtons->id(button);
        const bool selected = id == tabIndex;
        button->setChecked(selected);
        QString corners;
        if (id == 0)
            corners = QStringLiteral("border-top-left-radius: 13px;");
        // With four tabs the last id is 3; only the first and last buttons round an outer top
        // corner.
        if (id == int(allFocusTabs.size()) - 1)
            corners = QStringLiteral("border-top-right-radius: 13px;");
        const QString style =
            QStringLiteral("QPushButton { border: none; border-radius: 0px; padding: 0px; ") + corners +
            QStringLiteral(" background: ") +
            (selected ? QStringLiteral("white") : QStringLiteral("rgba(0,0,0,6)")) +
            QStringLiteral("; color: ") + Theme::css(selected ? Theme::tabTitle() : Theme::secondaryText()) +
            QStringLiteral("; }");
        if (button->styleSheet() != style)
            button->setStyleSheet(style);
        setFontIfChanged(button, Theme::font(23, selected ? QFont::DemiBold : QFont::Normal));
    }

    const bool isDurationLockActive = m_viewModel.isDurationLockActive();
    const bool onApplications = m_selectedTab == FocusTab::applications;
    // The activity tab only shows; the list buttons belong to the lists.
    m_addSiteButton->setVisible(m_selectedTab != FocusTab::activity);
    m_removeSiteButton->setVisible(m_selectedTab != FocusTab::activity);
    m_importButton->setVisible(m_selectedTab == FocusTab::websites);
    m_exportButton->setVisible(m_selectedTab == FocusTab::websites);
    // Remove follows the selection of the list on screen, and a duration lock disables it whatever
    // the selection.
    const bool hasSelection = onApplications ? m_selectedApplicationID.has_value() : m_selectedSiteID.has_value();
    m_removeSiteButton->setEnabled(hasSelection && !isDurationLockActive);
    const QString addHelp = onApplications ? tr("添加应用") : tr("添加网站");
    m_addSiteButton->setToolTip(addHelp);
    m_addSiteButton->setAccessibleName(addHelp);
    QString removeHelp;
    if (onApplications)
        removeHelp = isDurationLockActive ? tr("锁定中不能减少屏蔽应用") : tr("删除所选应用");
    else
        removeHelp = isDurationLockActive ? tr("锁定中不能减少屏蔽网站") : tr("删除所选网站");
    m_removeSiteButton->setToolTip(removeHelp);
    m_removeSiteButton->setAccessibleName(removeHelp);

    // An open settings sheet is brought up to date on every refresh.
    if (m_settingsSheet) {
        m_settingsSheet->setLockActive(isBlockingActive);
        // The installer may start or find the agent while the sheet is open.
        if (m_agentStatusProvider)
            m_settingsSheet->setAgentStatus(m_agentStatusProvider());
    }
    // The wait sheet's countdown moves with the model's clock.
    if (m_unlockWaitSheet)
        m_unlockWaitSheet->setNow(m_viewModel.now());
}
