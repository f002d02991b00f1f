/*
 * Tests the duration slider on a 0 to 48 hour range with a one-minute step (1/60 hour), a 28-pixel
 * thumb and a width of 508. That leaves 480 pixels of travel, ten pixels an hour. xFor turns hours
 * into the x of the thumb's centre. The tests drive the slider through valueForPosition, synthetic
 * mouse events, keys and the accessibility interface.
 */
#include "TarnwallApp/App/DurationSlider.h"
#include "GuiFixture.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {
// Thumb width in pixels. Half of it is lost at each end of the track.
constexpr double kThumb = 28;
constexpr int kWidth = 508; // 480 usable pixels: ten pixels an hour

class DurationSliderTest : public ::testing::Test
{
protected:
    // The range is 0 to 48 and the step is 1/60 of an hour. The last argument is passed as given.
    DurationSliderTest() : slider(0, 48, 1.0 / 60, kThumb, 5)
    {
        slider.resize(kWidth, int(kThumb));
        slider.show();
    }

    // For example, 24 hours gives 14 + 24/48 × 480 = 254.
    static double xFor(double hours) { return kThumb / 2 + hours / 48 * (kWidth - kThumb); }

    DurationSlider slider;
};
} // namespace

TEST_F(DurationSliderTest, DragSnapsToWholeMinutes)
{
    // The values round to the nearest minute: 1.4999 h is 89.994 min, which gives 90. 120.33 min
    // gives 120, and 120.67 min gives 121.
    const struct
    {
        const char* name;
        double hoursAtPoint;
        long long minutes;
    } rows[] = {
        {"just under an hour and a half", 1.4999, 90},
        {"a third of a minute past two hours", 2 + 1 / 180.0, 120},
        {"two thirds of a minute past two hours", 2 + 2 / 180.0, 121},
        {"exactly the middle", 24, 1440},
    };
    for (const auto& row : rows) {
        const double value = slider.valueForPosition(xFor(row.hoursAtPoint));
        EXPECT_NEAR(value * 60, double(row.minutes), 1e-9) << row.name;
    }
}

TEST_F(DurationSliderTest, DragBeyondEitherEndClampsToTheRange)
{
    QSignalSpy edits(&slider, &DurationSlider::valueEdited);
    // The press at 10 hours is the first edit.
    GuiTest::sendMouse(&slider, QEvent::MouseButtonPress, QPointF(xFor(10), 14), Qt::LeftButton);
    GuiTest::sendMouse(&slider, QEvent::MouseMove, QPointF(-80, 14), Qt::LeftButton);
    EXPECT_EQ(slider.value(), 0.0);
    // A move past the right end, and below the widget, clamps to 48.
    GuiTest::sendMouse(&slider, QEvent::MouseMove, QPointF(kWidth + 80, 40), Qt::LeftButton);
    EXPECT_EQ(slider.value(), 48.0);
    GuiTest::sendMouse(&slider, QEvent::MouseButtonRelease, QPointF(kWidth + 80, 40), Qt::NoButton);

    // The press and the two moves each emit one edit. The release emits none.
    ASSERT_EQ(edits.size(), 3);
    EXPECT_NEAR(edits[0][0].toDouble(), 10.0, 1e-9);
    EXPECT_EQ(edits[1][0].toDouble(), 0.0);
    EXPECT_EQ(edits[2][0].toDouble(), 48.0);
    // After the release, moving does nothing.
    GuiTest::sendMouse(&slider, QEvent::MouseMove, QPointF(xFor(5), 14), Qt::NoButton);
    EXPECT_EQ(slider.value(), 48.0);
}

TEST_F(DurationSliderTest, DisabledSliderIgnoresDrags)
{
    slider.setValue(3);
    slider.setEnabled(false);
    QSignalSpy edits(&slider, &DurationSlider::valueEdited);
    GuiTest::sendMouse(&slider, QEvent::MouseButtonPress, QPointF(xFor(20), 14), Qt::LeftButton);
    GuiTest::sendMouse(&slider, QEvent::MouseMove, QPointF(xFor(30), 14), Qt::LeftButton);
    EXPECT_EQ(slider.value(), 3.0);
    EXPECT_TRUE(edits.isEmpty());
}

TEST_F(DurationSliderTest, ThumbFollowsTheClampedValue)
{
    const struct
    {
        double value;
        double offset;
    } rows[] = {{0, 0}, {24, 240}, {48, 480}, {-3, 0}, {60, 480}};
    for (const auto& row : rows) {
        slider.setValue(row.value);
        EXPECT_DOUBLE_EQ(slider.thumbOffset(), row.offset) << row.value;
    }
    // A range of zero width is expected to put the thumb at offset 0.
    DurationSlider empty(5, 5, 1, kThumb, 5);
    empty.resize(kWidth, int(kThumb));
    empty.setValue(5);
    EXPECT_EQ(empty.thumbOffset(), 0.0);
}

TEST_F(DurationSliderTest, ScreenReadersHearHoursAndMinutes)
{
    slider.setValue(1.5);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Duration"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("1 hours 30 minutes"));
    // 47 h 59.6 min rounds to 60 minutes, which carries into the hours as 48 h 0 min.
    slider.setValue(47 + 59.6 / 60);
    EXPECT_EQ(slider.accessibleValueText(), QStringLiteral("48 hours 0 minutes"));
    slider.setValue(0);
    EXPECT_EQ(slider.accessibleValueText(), QStringLiteral("0 hours 0 minutes"));
}

TEST_F(DurationSliderTest, KeysMoveByAMinuteOrAnHour)
{
    slider.setValue(2);
    // Right adds one minute: 120 becomes 121. PageDown then takes off an hour, giving 61.
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_NEAR(slider.value() * 60, 121, 1e-9);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    EXPECT_NEAR(slider.value() * 60, 61, 1e-9);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.value(), 48.0);
    // PageUp at the top stays clamped at 48.
    QTest::keyClick(&slider, Qt::Key_PageUp);
    EXPECT_EQ(slider.value(), 48.0);
}
