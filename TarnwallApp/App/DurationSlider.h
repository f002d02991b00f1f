#pragma once

#include <QWidget>

// The lock-length slider: a capsule track, the part left of the thumb in the accent colour, and
// a round white thumb. A drag starts at the first touch and writes the value, snapped to `step`,
// on every move. Screen readers hear "Duration" and the value in hours and minutes.
class DurationSlider : public QWidget
{
    Q_OBJECT

public:
    DurationSlider(double lower, double upper, double step, double thumbSize, double trackHeight,
                   QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Sets what the slider shows; not an edit, so valueEdited is not sent.
    void setValue(double value);
    double lower() const { return m_lower; }
    double upper() const { return m_upper; }
    double step() const { return m_step; }
    double thumbSize() const { return m_thumbSize; }

    // The value a drag at `x` (in the slider's own coordinates) writes.
    double valueForPosition(double x) const;
    // Left edge of the thumb.
    double thumbOffset() const;
    // "1 hours 30 minutes".
    QString accessibleValueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user moved the slider to `value`.
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double usableWidth() const;
    double fraction() const;
    double clamped(double value) const;
    void edit(double value);

    double m_value = 0;
    double m_lower;
    double m_upper;
    double m_step;
    double m_thumbSize;
    double m_trackHeight;
    bool m_isDragging = false;
};
