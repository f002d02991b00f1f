/*
 * Paints each list row as an accent-tinted rounded rectangle when selected, an icon and an elided
 * name, and gives every row one fixed height. The row rectangle excludes kGap at its bottom, which
 * sizeHint adds, so neighbouring tints stay apart. The globe pixmap is cached in m_globe and
 * rebuilt only when the device pixel ratio changes. displayName derives the short name used for a
 * domain.
 */
#include "WebsiteRow.h"

#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyle>

#include <algorithm>

QString WebsiteRow::displayName(const QString& domain)
{
    QString stripped = domain;
    stripped.remove(QStringLiteral("www."));
    const QStringList labels = stripped.split(u'.', Qt::SkipEmptyParts);
    return labels.isEmpty() ? domain : labels.first();
}

QFont WebsiteRow::nameFont()
{
    return Theme::font(22, QFont::DemiBold);
}

QSize WebsiteRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row is as high; the view stretches it across its width.
    const int content = std::max(kIconSize, QFontMetrics(nameFont()).height());
    // The width is only a minimum. The height is max(24, font height) + 2 × 11 + 2. For example, a
    // name font 30 high gives 54.
    return {kHorizontalPadding * 2 + kIconSlot, content + kVerticalPadding * 2 + kGap};
}

const QPixmap& WebsiteRow::globe(qreal scale) const
{
    // The globe is rebuilt when the target's ratio differs, for instance after moving to a 2x
    // screen. It is then rendered at 48×48 pixels with ratio 2, so it still covers 24 points.
    if (m_globe.isNull() || !qFuzzyCompare(m_globe.devicePixelRatio(), scale)) {
        m_globe = QPixmap::fromImage(SymbolIcons::image(
            QStringLiteral("globe"), QSize(kIconSize, kIconSize) * scale, Theme::darkGrey()));
        m_globe.setDevicePixelRatio(scale);
    }
    return m_globe;
}

void WebsiteRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row = option.rect.adjusted(0, 0, 0, -kGap);
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(Theme::withAlpha(Theme::tarnwallTeal(), 0.12).rgba()));
        painter->drawRoundedRect(row, kCornerRadius, kCornerRadius);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }

    const QRect content =
        row.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
    const QRect iconSlot(content.left(), content.top(), kIconSlot, content.height());
    const QRect iconRect = QStyle::alignedRect(option.direction, Qt::AlignLeft | Qt::AlignVCenter,
                                               QSize(kIconSize, kIconSize), iconSlot);
    // An application's own icon where the row has one, else the globe of a site.
    const QIcon ownIcon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!ownIcon.isNull())
        ownIcon.paint(painter, iconRect);
    else
        painter->drawPixmap(iconRect, globe(painter->device() ? painter->device()->devicePixelRatioF() : 1.0));

    QRect nameRect = content;
    // right() is left + width - 1, so the + 1 reaches the end of the 40-point slot, and the name
    // starts kSpacing after it.
    nameRect.setLeft(iconSlot.right() + 1 + kSpacing);
    const QFont font = nameFont();
    painter->setFont(font);
    // In 8-bit channels, as the style sheets of the other views give it.
    painter->setPen(QColor::fromRgba(Theme::darkGrey().rgba()));
    // Eliding to the name rectangle's width keeps long names on one line, ending in an ellipsis.
    const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       nameRect.width());
    painter->drawText(nameRect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), name);
    painter->restore();
}
