/*
 * Lists the daily schedules as ScheduleRow widgets under a header with an add button, or shows an
 * empty-state panel when there are none. refresh runs on every snapshot or clock change from the
 * view model. It rebuilds the rows only when the ordered list of schedule ids differs from
 * m_rowIDs. It then gives each row the schedule at the same index and whether that schedule is the
 * active one. Additions, edits and deletions from the button and rows are posted with
 * postMainThreadTask before they reach the view model.
 */
#include "ScheduleListView.h"

#include "ScheduleRow.h"
#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/MainThreadTask.h"
#include "TarnwallApp/Widgets/SymbolButton.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ScheduleListView::ScheduleListView(AppViewModel& viewModel, QWidget* parent)
    : QScrollArea(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("scheduleList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Created without a parent; setWidget below gives it to the scroll area.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("scheduleListContent"));
    content->setStyleSheet(QStringLiteral("QWidget#scheduleListContent { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea#scheduleList { background: transparent; }"));

    m_emptyState = makeEmptyState();
    m_rowsContainer = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_rowsContainer);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(12);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(16);
    column->addWidget(makeHeader());
    column->addWidget(m_emptyState);
    column->addWidget(m_rowsContainer);
    column->addStretch();
    setWidget(content);

    connect(&m_viewModel, &AppViewModel::snapshotChanged, this, &ScheduleListView::refresh);
    connect(&m_viewModel, &AppViewModel::nowChanged, this, &ScheduleListView::refresh);
    // The first refresh builds rows for the schedules that already exist.
    refresh();
}

QWidget* ScheduleListView::makeHeader()
{
    auto* header = new QWidget;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        Theme::label(tr("每日锁定计划"), Theme::font(22, QFont::DemiBold), Theme::darkGrey(), header));
    titles->addWidget(Theme::label(tr("到点自动开启屏蔽，到结束时间自动关闭。"), Theme::font(13),
                                   Theme::secondaryText(), header));

    auto* add = new SymbolButton(QStringLiteral("plus.circle.fill"), 28, 36, header);
    add->setObjectName(QStringLiteral("scheduleAddButton"));
    add->setToolTip(tr("新增每日锁定计划"));
    add->setAccessibleName(tr("新增每日锁定计划"));
    connect(add, &SymbolButton::clicked, this, [this] {
        // The task captures the model's address, not this view.
        postMainThreadTask(&m_viewModel, [model = &m_viewModel] { model->addDailySchedule(); });
    });

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(titles);
    row->addStretch();
    row->addWidget(add, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ScheduleListView::makeEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("scheduleEmptyState"));
    empty->setMinimumHeight(230);

    const qreal scale = devicePixelRatioF();
    QPixmap pixmap =
        QPixmap::fromImage(SymbolIcons::image(QStringLiteral("calendar.badge.clock"), QSize(42, 42) * scale,
                                              Theme::withAlpha(Theme::tarnwallTeal(), 0.85)));
    pixmap.setDevicePixelRatio(scale);
    Theme::fillEmptyState(empty, pixmap, tr("还没有计划"), 19, tr("点右上角加号，设置每天自动锁定的时间段。"),
                          13);
    return empty;
}

void ScheduleListView::refresh()
{
    const QList<ScheduleWindow> schedules = m_viewModel.schedules();
    QList<QUuid> ids;
    ids.reserve(schedules.size());
    for (const ScheduleWindow& schedule : schedules)
        ids.append(schedule.id);
    // Ids are compared in order, so adding, removing or reordering schedules rebuilds every row.
    // An edit that keeps the ids only updates the existing rows in place.
    if (ids != m_rowIDs)
        rebuildRows();

    const std::optional<ScheduleWindow> active = m_viewModel.activeSchedule();
    for (qsizetype i = 0; i < schedules.size(); ++i)
        m_rows[i]->setSchedule(schedules[i], active && active->id == schedules[i].id);

    // Exactly one of the empty panel and the rows container is visible.
    m_emptyState->setVisible(schedules.isEmpty());
    m_rowsContainer->setVisible(!schedules.isEmpty());
}

void ScheduleListView::rebuildRows()
{
    // Deleting a row widget also removes it from m_rowsLayout.
    for (ScheduleRow* row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    m_rowIDs.clear();

    // The rows' callbacks hold a QPointer, so a callback fired after this view is gone returns at
    // once.
    QPointer<ScheduleListView> self(this);
    for (const ScheduleWindow& schedule : m_viewModel.schedules()) {
        const QUuid id = schedule.id;
        auto onUpdate = [self](const ScheduleWindow& changed) {
            if (!self)
                return;
            postMainThreadTask(self.data(), [self, changed] {
                self->m_viewModel.updateSchedule(changed);
                // A change the model refused springs back.
                self->refresh();
            });
        };
        auto onDelete = [self, id] {
            if (!self)
                return;
            postMainThreadTask(self.data(), [self, id] { self->m_viewModel.deleteSchedule(id); });
        };
        auto* row =
            new ScheduleRow(schedule, false, std::move(onUpdate), std::move(onDelete), m_rowsContainer);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
        m_rowIDs.append(id);
    }
}
