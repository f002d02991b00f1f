#include "WebsiteRow.h"

#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int kIconSize = 24;
constexpr int kIconSlot = 40;
} // namespace

WebsiteRow::WebsiteRow(const BlockedSite& site, bool isSelected, QWidget* parent)
    : QFrame(parent), m_site(site), m_isSelected(isSelected)
{
    setObjectName(QStringLiteral("websiteRow"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(site.domain);

    auto* icon = new QLabel(this);
    icon->setFixedWidth(kIconSlot);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const qreal scale = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        SymbolIcons::image(QStringLiteral("globe"), QSize(kIconSize, kIconSize) * scale, Theme::darkGrey()));
    pixmap.setDevicePixelRatio(scale);
    icon->setPixmap(pixmap);

    m_name = new QLabel(displayName(site.domain), this);
    m_name->setObjectName(QStringLiteral("websiteName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(Theme::font(22, QFont::DemiBold));
    m_name->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::darkGrey()) +
                          QStringLiteral("; background: transparent;"));
    m_name->setToolTip(site.domain);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 11, 12, 11);
    row->setSpacing(6);
    row->addWidget(icon);
    row->addWidget(m_name);
    row->addStretch();
    refreshBackground();
}

QString WebsiteRow::displayName(const QString& domain)
{
    QString stripped = domain;
    stripped.remove(QStringLiteral("www."));
    const QStringList labels = stripped.split(u'.', Qt::SkipEmptyParts);
    return labels.isEmpty() ? domain : labels.first();
}

void WebsiteRow::setSelected(bool isSelected)
{
    if (isSelected == m_isSelected)
        return;
    m_isSelected = isSelected;
    refreshBackground();
}

void WebsiteRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
    QFrame::mousePressEvent(event);
}

void WebsiteRow::refreshBackground()
{
    const QColor background =
        m_isSelected ? Theme::withAlpha(Theme::tarnwallTeal(), 0.12) : QColor(Qt::transparent);
    setStyleSheet(QStringLiteral("QFrame#websiteRow { border-radius: 8px; background: ") +
                  Theme::css(background) + QStringLiteral("; }"));
}
