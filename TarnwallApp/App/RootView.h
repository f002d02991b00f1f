#pragma once

#include "BrowserConnections.h"
#include "FocusTab.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ActivityView;
class AddSitePrompt;
class ApplicationIcons;
class ApplicationListModel;
class ApplicationPicker;
class AppSettingsView;
class AppViewModel;
class CancelDelaySetting;
class DurationSlider;
class PasswordPrompt;
class PasswordStore;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScheduleListView;
class SiteListTransfer;
class SymbolButton;
class UnlockWaitView;
class UserDefaults;
class WebsiteListModel;
class WebsiteListView;

// The main window's content: the lock bar (lock button, duration slider, time, add-hour and
// settings buttons) above a card with the three tabs and the add and remove buttons. It observes
// the model and calls its operations; guarded actions ask for the settings password first.
#include "Shared/Strict/StrictStatusWatch.h"

class RootView : public QWidget
{
    Q_OBJECT

public:
    RootView(AppViewModel& viewModel, PasswordPrompt& passwordPrompt, PasswordStore& passwordStore,
             UserDefaults& userDefaults, QWidget* parent = nullptr);
    ~RootView() override;

    // What the settings sheet's browsers section reads and does.
    void setBrowserConnections(BrowserConnections connections)
    {
        m_browserConnections = std::move(connections);
    }

    // What the settings sheet's strict-mode section follows; none: not available.
    void setStrictStatusWatch(StrictStatusWatch* watch) { m_strictWatch = watch; }

    FocusTab selectedTab() const { return m_selectedTab; }
    void selectTab(FocusTab tab);
    const std::optional<QUuid>& selectedSiteID() const { return m_selectedSiteID; }
    const std::optional<QUuid>& selectedApplicationID() const { return m_selectedApplicationID; }
    double durationHours() const { return m_durationHours; }
    double cancelUnlockDelayHours() const;
    const std::optional<QDateTime>& unlockWaitUntil() const { return m_unlockWaitUntil; }

    // The number the slider and the time text show: the running lock's remaining hours while
    // blocking is active, else the chosen length.
    double visibleDurationHours() const;
    QString timeText() const;

    // The sheets and the prompt while they are open, else null.
    AppSettingsView* settingsSheet() const;
    UnlockWaitView* unlockWaitSheet() const;
    AddSitePrompt* addSitePrompt() const;
    ApplicationPicker* applicationPicker() const;
    // The website list's import and export.
    SiteListTransfer& siteListTransfer() const { return *m_siteListTransfer; }

    void showSettings();
    void showAddSite();
    void showApplicationPicker();
    // Above the lock bar, where the desktop has no tray for the tray menu's controls.
    void setStatusStrip(QWidget* strip);
    // Tells the settings sheet how the background agent runs, asked while it is open.
    void setAgentStatusProvider(std::function<QString()> provider);

private:
    QWidget* makeTopBar();
    QWidget* makeContentCard();
    QWidget* makeTabBar();
    QWidget* makeWebsiteList();
    QWidget* makeApplicationList();
    QWidget* makeBottomBar();

    void lockButtonClicked();
    void addLockTime();
    void presentUnlockWaitIfNeeded();
    void addDraftSite(const QString& draftDomain);
    void deleteSelectedSite();
    void websiteSelectionChanged();
    void addButtonClicked();
    void removeButtonClicked();
    void deleteSelectedApplication();
    void applicationSelectionChanged();

    void refresh();
    void refreshWebsiteList();
    void refreshApplicationList();
    void closeUnlockWaitIfDue();
    bool isScheduleActive() const;

    AppViewModel& m_viewModel;
    PasswordPrompt& m_passwordPrompt;
    PasswordStore& m_passwordStore;
    UserDefaults& m_userDefaults;
    CancelDelaySetting* m_cancelUnlockDelayHours = nullptr;

    FocusTab m_selectedTab = FocusTab::websites;
    std::optional<QUuid> m_selectedSiteID;
    std::optional<QUuid> m_selectedApplicationID;
    double m_durationHours = 0;
    std::optional<QDateTime> m_unlockWaitUntil;
    std::function<QString()> m_agentStatusProvider;

    QPointer<AppSettingsView> m_settingsSheet;
    BrowserConnections m_browserConnections;
    QPointer<StrictStatusWatch> m_strictWatch;
    QPointer<UnlockWaitView> m_unlockWaitSheet;
    QPointer<AddSitePrompt> m_addSitePrompt;
    QPointer<ApplicationPicker> m_applicationPicker;
    std::unique_ptr<ApplicationIcons> m_applicationIcons;

    QVBoxLayout* m_column = nullptr;
    SymbolButton* m_lockButton = nullptr;
    DurationSlider* m_slider = nullptr;
    QLabel* m_storedConfigurationNotice = nullptr;
    QLabel* m_timeText = nullptr;
    SymbolButton* m_addHourButton = nullptr;
    SymbolButton* m_settingsButton = nullptr;
    QButtonGroup* m_tabButtons = nullptr;
    QStackedWidget* m_tabContent = nullptr;
    WebsiteListModel* m_websiteListModel = nullptr;
    WebsiteListView* m_websiteList = nullptr;
    ScheduleListView* m_scheduleList = nullptr;
    ApplicationListModel* m_applicationListModel = nullptr;
    WebsiteListView* m_applicationList = nullptr;
    SymbolButton* m_addSiteButton = nullptr;
    SymbolButton* m_removeSiteButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    ActivityView* m_activityView = nullptr;
    SiteListTransfer* m_siteListTransfer = nullptr;
};
