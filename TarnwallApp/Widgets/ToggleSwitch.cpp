/*
 * Paints a checkable button as a pill-shaped track with a round white knob. When checked, the knob
 * sits at the right on a teal track; otherwise it sits at the left on a faint grey track. A
 * disabled switch is drawn at half opacity, and a teal ring marks keyboard focus.
 */
#include "ToggleSwitch.h"

#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWidth = 46;
constexpr int kHeight = 26;
constexpr int kKnobInset = 2;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(kWidth, kHeight);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is the widget's rect inset by half a pixel, 45×25 at (0.5, 0.5), and its radius of
    // 12.5 makes both ends full semicircles.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor trackColor = isChecked() ? Theme::tarnwallTeal() : QColor(0, 0, 0, 40);
    if (!isEnabled())
        trackColor = Theme::withAlpha(trackColor, 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const qreal knob = track.height() - 2 * kKnobInset;
    // The knob's diameter is 25 − 2×2 = 21. When checked, its left edge is 45.5 − 2 − 21 = 22.5;
    // otherwise it is 0.5 + 2 = 2.5.
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    const QRectF knobRect(x, track.top() + kKnobInset, knob, knob);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knobRect.translated(0, 0.8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withAlpha(Theme::tarnwallTeal(), 0.6), 1.5));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
}
