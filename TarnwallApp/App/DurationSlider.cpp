/*
 * A custom-painted horizontal slider for a duration in hours between m_lower and m_upper. Mouse
 * positions and keys become values snapped to m_step and clamped, then go through edit(), which
 * stores the value and emits valueEdited; setValue() alone changes the value without that signal.
 * Every change sends an accessibility value event. An accessible factory, installed once per
 * process, presents the widget as a slider with minimum, maximum, step and a spoken
 * hours-and-minutes text.
 */
#include "DurationSlider.h"

#include "TarnwallApp/Widgets/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMinimumWidth = 260;
// One hour in value units; Page Up and Page Down move by it.
constexpr double kHour = 1.0;

// What assistive technology sees: a slider with a spoken value.
class DurationSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit DurationSliderAccessible(DurationSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider)
    {}

    DurationSlider* slider() const { return static_cast<DurationSlider*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Duration");
        if (t == QAccessible::Value)
            return slider()->accessibleValueText();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->value(); }
    // Ignored, so assistive tools cannot change the value through this interface.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return slider()->upper(); }
    QVariant minimumValue() const override { return slider()->lower(); }
    QVariant minimumStepSize() const override { return slider()->step(); }
};

// Answers only for widgets of class DurationSlider; returning null leaves other objects to other
// factories.
QAccessibleInterface* durationSliderFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("DurationSlider") && object && object->isWidgetType())
        return new DurationSliderAccessible(static_cast<DurationSlider*>(object));
    return nullptr;
}
} // namespace

DurationSlider::DurationSlider(double lower, double upper, double step, double thumbSize, double trackHeight,
                               QWidget* parent)
    : QWidget(parent), m_lower(lower), m_upper(upper), m_step(step), m_thumbSize(thumbSize),
      m_trackHeight(trackHeight)
{
    // The function-local static runs the install only on the first construction, so the factory is
    // not registered again for each slider.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&durationSliderFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    // A new slider starts at its lower bound.
    m_value = m_lower;
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(int(std::ceil(m_thumbSize)));
    setMinimumWidth(kMinimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Duration"));
}

QSize DurationSlider::sizeHint() const
{
    return QSize(kMinimumWidth, int(std::ceil(m_thumbSize)));
}

QSize DurationSlider::minimumSizeHint() const
{
    return sizeHint();
}

void DurationSlider::setValue(double value)
{
    // An unchanged value skips the repaint and the accessibility event; setValue does not clamp.
    if (value == m_value)
        return;
    m_value = value;
    update();
    QAccessibleValueChangeEvent event(this, m_value);
    QAccessible::updateAccessibility(&event);
}

double DurationSlider::clamped(double value) const
{
    // The max guards an inverted range. With lower 4 and upper 2, the high bound becomes 4, so
    // every value clamps to 4 instead of breaking std::clamp's precondition.
    return std::clamp(value, m_lower, std::max(m_lower, m_upper));
}

double DurationSlider::usableWidth() const
{
    // The thumb's left edge travels over the width minus its size; at least 1, so the divisions by
    // this never divide by zero.
    return std::max(1.0, width() - m_thumbSize);
}

double DurationSlider::fraction() const
{
    const double span = m_upper - m_lower;
    // An empty or inverted range puts the thumb at the left end.
    if (span <= 0)
        return 0;
    return (clamped(m_value) - m_lower) / span;
}

double DurationSlider::thumbOffset() const
{
    return fraction() * usableWidth();
}

double DurationSlider::valueForPosition(double x) const
{
    // The thumb's centre maps to the value. For example, width 300 and thumb 20 give a usable
    // width of 280; x 150 gives (150-10)/280 = 0.5, which over 0 to 12 hours is 6, and snaps to 6
    // with step 0.25.
    const double position = std::clamp((x - m_thumbSize / 2) / usableWidth(), 0.0, 1.0);
    const double raw = m_lower + (m_upper - m_lower) * position;
    // A step of zero or less turns snapping off.
    const double stepped = m_step > 0 ? std::round(raw / m_step) * m_step : raw;
    return clamped(stepped);
}

QString DurationSlider::accessibleValueText() const
{
    // Rounded to whole minutes first. For example, 2.75 gives 165 minutes, spoken as "2 hours 45
    // minutes".
    const long long minutes = std::llround(m_value * 60);
    return QString::number(minutes / 60) + QStringLiteral(" hours ") + QString::number(minutes % 60) +
           QStringLiteral(" minutes");
}

void DurationSlider::edit(double value)
{
    setValue(value);
    Q_EMIT valueEdited(value);
}

void DurationSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double centerY = height() / 2.0;
    const QRectF track(0, centerY - m_trackHeight / 2, width(), m_trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 36));
    painter.drawRoundedRect(track, m_trackHeight / 2, m_trackHeight / 2);

    const double offset = thumbOffset();
    // The filled part of the track runs to the thumb's centre.
    const QRectF filled(0, track.top(), offset + m_thumbSize / 2, m_trackHeight);
    painter.setBrush(Theme::withAlpha(Theme::tarnwallTeal(), isEnabled() ? 0.9 : 0.45));
    painter.drawRoundedRect(filled, m_trackHeight / 2, m_trackHeight / 2);

    // Room for the border and the shadow inside the control's height.
    const QRectF thumb =
        QRectF(offset, centerY - m_thumbSize / 2, m_thumbSize, m_thumbSize).adjusted(1, 1, -1, -1);
    painter.setBrush(QColor(0, 0, 0, 22));
    // A faint shadow one pixel lower is drawn before the white thumb covers it.
    painter.drawEllipse(thumb.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, hasFocus() ? 70 : 40), 1));
    painter.drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
}

void DurationSlider::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_isDragging = true;
    edit(valueForPosition(event->position().x()));
}

void DurationSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_isDragging || !isEnabled()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double value = valueForPosition(event->position().x());
    // valueEdited is emitted only when the snapped value changes, so moving within one step emits
    // nothing.
    if (value != m_value)
        edit(value);
}

void DurationSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Release always ends a drag, even when the widget is disabled.
    m_isDragging = false;
    QWidget::mouseReleaseEvent(event);
}

void DurationSlider::keyPressEvent(QKeyEvent* event)
{
    if (!isEnabled()) {
        QWidget::keyPressEvent(event);
        return;
    }
    double target = m_value;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target -= m_step;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target += m_step;
        break;
    case Qt::Key_PageDown:
        target -= kHour;
        break;
    case Qt::Key_PageUp:
        target += kHour;
        break;
    case Qt::Key_Home:
        target = m_lower;
        break;
    case Qt::Key_End:
        target = m_upper;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Keys snap like the mouse, to multiples of the step. For example, value 1.1 with step 0.25
    // and Right gives 1.35, which rounds to 5 steps, or 1.25.
    const double stepped = m_step > 0 ? std::round(target / m_step) * m_step : target;
    edit(clamped(stepped));
}

void DurationSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling in mid-drag ends the drag, so moves after re-enabling do not keep editing.
        m_isDragging = false;
        update();
    }
    QWidget::changeEvent(event);
}
