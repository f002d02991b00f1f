/*
 * Shows a small dialog with a title and a large countdown to the end of the unlock wait. The view
 * keeps no timer of its own: the owner pushes new end times and clock ticks through
 * setUnlockWaitUntil and setNow. Each of these redraws the label through countdownText.
 */
#include "UnlockWaitView.h"

#include "TarnwallApp/Widgets/SymbolButton.h"
#include "TarnwallApp/Widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 380;
constexpr int kHeight = 210;
} // namespace

UnlockWaitView::UnlockWaitView(std::optional<QDateTime> unlockWaitUntil, QDateTime now, QWidget* parent)
    : QDialog(parent), m_unlockWaitUntil(std::move(unlockWaitUntil)), m_now(std::move(now))
{
    setObjectName(QStringLiteral("unlockWaitSheet"));
    setWindowTitle(tr("取消锁定等待中"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::windowBackground());
    setPalette(background);

    auto* close = new SymbolButton(QStringLiteral("xmark"), 14, 28, this);
    close->setObjectName(QStringLiteral("unlockWaitCloseButton"));
    close->setSymbolColor(Theme::darkGrey());
    close->setAccessibleName(tr("关闭"));
    close->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 14px; background: rgba(0,0,0,13); }"
                       "QToolButton:hover { background: rgba(0,0,0,26); }"));
    // Closing only rejects the dialog.
    connect(close, &SymbolButton::clicked, this, &QDialog::reject);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close);

    auto* title = new QLabel(tr("取消锁定等待中"), this);
    title->setObjectName(QStringLiteral("unlockWaitTitle"));
    title->setFont(Theme::font(28, QFont::DemiBold));

    m_countdown = new QLabel(this);
    m_countdown->setObjectName(QStringLiteral("unlockWaitCountdown"));
    m_countdown->setFont(Theme::digitsFont(50));
    m_countdown->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::tarnwallTeal()));

    // The close button sits in the top padding, so that the column fits the sheet's height.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 14, 32, 14);
    column->setSpacing(22);
    column->addLayout(closeRow);
    column->addWidget(title);
    column->addWidget(m_countdown);
    column->addStretch();

    setMinimumSize(kWidth, kHeight);
    // The height is at least 210, and grows to the layout's size hint when larger fonts need more
    // room.
    resize(kWidth, std::max(kHeight, sizeHint().height()));
    refresh();
}

QString UnlockWaitView::countdownText(const std::optional<QDateTime>& unlockWaitUntil, const QDateTime& now)
{
    // With no end time, the end equals now and the countdown reads 00:00:00.
    const QDateTime end = unlockWaitUntil.value_or(now);
    // An end in the past gives a negative span, which is clamped to 0.
    const qint64 milliseconds = std::max<qint64>(0, now.msecsTo(end));
    // Rounds up to whole seconds, so 1 ms left shows 00:00:01. Example: 3,725,400 ms becomes 3726
    // s, which shows as 01:02:06.
    const qint64 seconds = (milliseconds + 999) / 1000;
    // Hours do not wrap at 24: 90,000 s shows as 25:00:00.
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void UnlockWaitView::setUnlockWaitUntil(std::optional<QDateTime> unlockWaitUntil)
{
    m_unlockWaitUntil = std::move(unlockWaitUntil);
    refresh();
}

void UnlockWaitView::setNow(const QDateTime& now)
{
    m_now = now;
    refresh();
}

void UnlockWaitView::refresh()
{
    m_countdown->setText(countdownText(m_unlockWaitUntil, m_now));
}
