/*
 * Shows either an empty-state page or the activity content (chart, total, weekly top list, latest
 * entries), with an error line above both. reload reads the tally and the log entries through
 * QtConcurrent off the GUI thread. The watcher's finished handler then passes the result to apply
 * on the GUI thread. A reload requested while a read is running only sets m_reloadAgain, so at
 * most one extra read follows it. The timer repeats reload every kRefreshMs only between show and
 * hide.
 */
#include "ActivityView.h"

#include "ActivityChart.h"
#include "Shared/ActivityLogStore.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QListWidget* makeList(const QString& objectName, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(objectName);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFont(Theme::font(14));
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 2px 0px; }"));
    return list;
}

QWidget* titled(const QString& title, QWidget* body, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(Theme::label(title, Theme::font(15, QFont::DemiBold), Theme::darkGrey(), box));
    column->addWidget(body, 1);
    return box;
}

QString countText(qint64 count)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(count);
}
} // namespace

ActivityView::ActivityView(AppViewModel& viewModel, QWidget* parent) : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("activityView"));

    m_emptyState = new QWidget(this);
    m_emptyState->setObjectName(QStringLiteral("activityEmptyState"));
    const qreal scale = devicePixelRatioF();
    QPixmap symbol = QPixmap::fromImage(SymbolIcons::image(QStringLiteral("shield.lefthalf.filled"),
                                                           QSize(42, 42) * scale,
                                                           Theme::withAlpha(Theme::tarnwallTeal(), 0.85)));
    symbol.setDevicePixelRatio(scale);
    Theme::fillEmptyState(m_emptyState, symbol, tr("还没有拦截记录"), 19,
                          tr("网站被拦截、应用被关闭时，这里按天统计次数。"), 13);

    auto* content = new QWidget(this);
    m_chart = new ActivityChart(content);
    m_summary = Theme::label(QString(), Theme::font(14), Theme::secondaryText(), content);
    m_summary->setObjectName(QStringLiteral("activitySummary"));
    m_topList = makeList(QStringLiteral("activityTopList"), content);
    m_latestList = makeList(QStringLiteral("activityLatestList"), content);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(24);
    columns->addWidget(titled(tr("近 7 天最常尝试"), m_topList, content), 1);
    columns->addWidget(titled(tr("最近记录"), m_latestList, content), 1);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 8);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->addWidget(Theme::label(tr("最近 %1 天的拦截").arg(kDays), Theme::font(15, QFont::DemiBold),
                                    Theme::darkGrey(), content));
    heading->addStretch();
    heading->addWidget(m_summary);
    column->addLayout(heading);
    column->addWidget(m_chart, 3);
    // The chart takes three parts of the spare height and the two lists two.
    column->addLayout(columns, 2);

    m_pages = new QStackedWidget(this);
    // Page 0 is the empty state and page 1 the content; apply selects pages by these indexes.
    m_pages->addWidget(m_emptyState);
    m_pages->addWidget(content);
    m_error = Theme::label(QString(), Theme::font(13), Theme::errorRed(), this);
    m_error->setObjectName(QStringLiteral("activityError"));
    m_error->setWordWrap(true);
    m_error->hide();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_error);
    outer->addWidget(m_pages, 1);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &ActivityView::reload);
    // The flag is cleared as it is read, so a single queued request leads to exactly one new read
    // after this result is shown.
    connect(&m_loading, &QFutureWatcher<Loaded>::finished, this, [this] {
        apply(m_loading.result());
        if (std::exchange(m_reloadAgain, false))
            reload();
    });
    // Before any file is read, an empty Loaded shows the empty state and a total of 0.
    apply(Loaded{});
}

ActivityView::~ActivityView()
{
    // Blocks until any running read returns, so no worker is still busy when the view and its
    // watcher are destroyed.
    m_loading.waitForFinished();
}

void ActivityView::reload()
{
    if (m_loading.isRunning()) {
        m_reloadAgain = true;
        return;
    }
    // A null log gives an empty Loaded without touching any file.
    const ActivityLogStore* log = m_viewModel.activityLog();
    m_loading.setFuture(QtConcurrent::run([log] {
        Loaded loaded;
        if (!log)
            return loaded;
        // A tally failure is recorded but the entries are still read. The first error wins, so an
        // entries error is shown only when the tally loaded.
        const Result<ActivityTally> tally = log->tally().load();
        if (tally)
            loaded.tally = tally.value();
        else
            loaded.error = tally.error();
        const Result<QList<BlockActivity>> entries = log->entries();
        if (entries)
            loaded.latest = entries->mid(0, kLatestCount);
        else if (loaded.error.isEmpty())
            loaded.error = entries.error();
        return loaded;
    }));
}

bool ActivityView::isShowingEmptyState() const
{
    return m_pages->currentWidget() == m_emptyState;
}

void ActivityView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
    m_refreshTimer->start();
}

void ActivityView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_refreshTimer->stop();
}

void ActivityView::apply(const Loaded& loaded)
{
    const Calendar calendar = m_viewModel.calendar();
    // An invalid time from the view model falls back to the current UTC time, so the 30-day window
    // always has a day to end on.
    const QDateTime now = m_viewModel.now().isValid() ? m_viewModel.now() : QDateTime::currentDateTimeUtc();
    m_overview = ActivityOverview::of(loaded.tally, calendar.toLocal(now).date(), kDays, kTopCount);

    m_error->setVisible(!loaded.error.isEmpty());
    m_error->setText(loaded.error.isEmpty() ? QString() : tr("记录文件无法读取：%1").arg(loaded.error));

    // The empty page shows only when the total is 0 and there are no latest entries. An error with
    // nothing loaded shows the error line above the empty state.
    const bool empty = m_overview.total() == 0 && loaded.latest.isEmpty();
    m_pages->setCurrentIndex(empty ? 0 : 1);
    m_chart->setDays(m_overview.days);
    m_summary->setText(tr("共 %1 次").arg(countText(m_overview.total())));

    m_topList->clear();
    for (const ActivityOverview::Top& top : m_overview.topThisWeek)
        m_topList->addItem(
            tr("%1  %2 次%3")
                .arg(top.name, countText(top.count), top.isApplication ? tr("（应用）") : QString()));
    // A placeholder line, so the list is never blank when the week has no blocks.
    if (m_overview.topThisWeek.isEmpty())
        m_topList->addItem(tr("这一周没有拦截"));

    m_latestList->clear();
    for (const BlockActivity& entry : loaded.latest) {
        const QString when = calendar.toLocal(entry.blockedAt).toString(QStringLiteral("M/d HH:mm"));
        const QString what =
            entry.application ? tr("关闭了 %1").arg(entry.hostname) : tr("拦截了 %1").arg(entry.hostname);
        m_latestList->addItem(when + QStringLiteral("  ") + what);
    }
    // Emitted after every apply, including the one in the constructor.
    Q_EMIT reloaded();
}
