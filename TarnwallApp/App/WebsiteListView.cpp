/*
 * Sets up a list view whose rows are painted by the WebsiteRow delegate, keeps exactly one row
 * selected, and adds top and bottom margins that scroll with the rows. verticalOffset shifts the
 * content down by kTopMargin, and updateGeometries widens the scroll range by both margins so the
 * last row can scroll fully into view. Mouse movement shows a pointing hand over rows and clears
 * it over empty space or when the pointer leaves.
 */
#include "WebsiteListView.h"

#include "WebsiteRow.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
constexpr int kSideMargin = 20;
constexpr int kTopMargin = 12;
// Below the last row's own gap.
constexpr int kBottomMargin = 12 - WebsiteRow::kGap;
} // namespace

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
    setViewportMargins(kSideMargin, 0, kSideMargin, 0);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView#websiteList { background: transparent; border: none; }"));
}

QItemSelectionModel::SelectionFlags WebsiteListView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    // Any command other than NoUpdate from the base class, such as a Ctrl-click toggle that would
    // deselect, becomes ClearAndSelect of the whole row, so the clicked row always ends up the
    // only one selected.
    return QListView::selectionCommand(index, event) == QItemSelectionModel::NoUpdate
               ? QItemSelectionModel::NoUpdate
               : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

int WebsiteListView::verticalOffset() const
{
    // At scroll value 0 this puts the first row 12 points below the viewport top; at value v,
    // content y maps to viewport y minus v plus 12.
    return QListView::verticalOffset() - kTopMargin;
}

void WebsiteListView::updateGeometries()
{
    QListView::updateGeometries();
    // An empty model keeps the base class's range, so an empty list does not become scrollable
    // through the margins alone.
    if (model() && model()->rowCount() > 0) {
        // Example: content 1000 high and viewport 500 give a range of 0 to 1000 + 12 + 10 - 500 =
        // 522.
        const int overflow = contentsSize().height() + kTopMargin + kBottomMargin - viewport()->height();
        verticalScrollBar()->setRange(0, std::max(0, overflow));
    }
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
