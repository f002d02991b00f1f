#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// Draws one row of the website list (the globe and the site's short name) or of the application
// list (the application's icon and name), on the accent tint while selected. A delegate rather than a widget per site, so that a list of 100,000
// sites costs only the rows on screen.
class WebsiteRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kIconSize = 24;
    static constexpr int kIconSlot = 40;
    static constexpr int kVerticalPadding = 11;
    static constexpr int kHorizontalPadding = 12;
    static constexpr int kSpacing = 6;
    static constexpr int kCornerRadius = 8;
    // Between two rows.
    static constexpr int kGap = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "youtube" for "www.youtube.com"; the first label of any other domain.
    static QString displayName(const QString& domain);
    static QFont nameFont();

private:
    const QPixmap& globe(qreal scale) const;

    mutable QPixmap m_globe;
};
