#include "WebsiteListView.h"

#include "WebsiteRow.h"

#include <QMouseEvent>

WebsiteListView::WebsiteListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("websiteList"));
    setItemDelegate(new WebsiteRow(this));
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(20, 12, 20, 12);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView#websiteList { background: transparent; border: none; }"));
}

QItemSelectionModel::SelectionFlags WebsiteListView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event) == QItemSelectionModel::NoUpdate
               ? QItemSelectionModel::NoUpdate
               : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void WebsiteListView::mouseMoveEvent(QMouseEvent* event)
{
    // The pointing hand over rows only, as over a link.
    if (indexAt(event->position().toPoint()).isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QListView::mouseMoveEvent(event);
}

void WebsiteListView::leaveEvent(QEvent* event)
{
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}
