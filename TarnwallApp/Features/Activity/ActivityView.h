#pragma once

#include "Shared/ActivityOverview.h"
#include "Shared/BlockActivity.h"

#include <QFutureWatcher>
#include <QWidget>

class ActivityChart;
class AppViewModel;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTimer;

// The "记录" tab: blocked attempts per day over the last 30 days, the sites and applications
// tried most over the last week, and the latest entries of the activity log. It reads the tally
// and the log on a worker thread when shown and every few seconds while visible.
class ActivityView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDays = 30;
    static constexpr int kTopCount = 5;
    static constexpr int kLatestCount = 6;
    static constexpr int kRefreshMs = 5000;

    explicit ActivityView(AppViewModel& viewModel, QWidget* parent = nullptr);
    ~ActivityView() override;

    // Reads the files again; `reloaded` follows on this thread.
    void reload();
    bool isShowingEmptyState() const;
    const ActivityOverview& overview() const { return m_overview; }

Q_SIGNALS:
    void reloaded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Loaded
    {
        ActivityTally tally;
        QList<BlockActivity> latest;
        QString error;
    };
    void apply(const Loaded& loaded);

    AppViewModel& m_viewModel;
    ActivityOverview m_overview;
    QFutureWatcher<Loaded> m_loading;
    bool m_reloadAgain = false;
    QTimer* m_refreshTimer = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_emptyState = nullptr;
    ActivityChart* m_chart = nullptr;
    QLabel* m_summary = nullptr;
    QListWidget* m_topList = nullptr;
    QListWidget* m_latestList = nullptr;
    QLabel* m_error = nullptr;
};
