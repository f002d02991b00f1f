/*
 * Builds one row widget for a daily schedule and keeps it in step with its owner. The constructor
 * lays out the widgets, then connects the pickers, the switch and the delete button: each edit
 * copies `m_schedule`, changes one field and passes the copy to `m_onUpdate`, leaving the stored
 * schedule as it was. The owner answers by calling `setSchedule`, which stores the accepted values
 * and redraws. `refreshContent` writes into the pickers with their signals blocked, so a redraw
 * never comes back as another edit. `minuteOfDay` and `timeOfDay` convert between `QTime` and the
 * minute counts the schedule stores.
 */
#include "ScheduleRow.h"

#include "TarnwallApp/ViewModels/AppViewModel.h"
#include "TarnwallApp/Widgets/SymbolButton.h"
#include "TarnwallApp/Widgets/SymbolIcons.h"
#include "TarnwallApp/Widgets/Theme.h"
#include "TarnwallApp/Widgets/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// Logical pixel size of the state icon; `refreshAppearance` multiplies it by the device pixel
// ratio.
constexpr int kIconSize = 22;
// Fixed width of the icon label, wider than the icon so there is room around it.
constexpr int kIconSlot = 30;
// 1440, the modulus `timeOfDay` wraps by.
constexpr int kMinutesPerDay = 24 * 60;

// A 24-hour `HH:mm` editor with a rounded border that turns teal on focus. Its step arrows are
// drawn from the chevron symbol resources.
QTimeEdit* makeTimePicker(const QString& objectName, const QString& accessibleName, QWidget* parent)
{
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(objectName);
    picker->setAccessibleName(accessibleName);
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    picker->setFont(Theme::digitsFont(15));
    picker->setMinimumSize(96, 30);
    picker->setStyleSheet(
        QStringLiteral("QTimeEdit { background: white; border: 1px solid rgba(0,0,0,46); border-radius: 6px;"
                       " padding: 2px 6px; }"
                       "QTimeEdit:focus { border: 1px solid ") +
        Theme::css(Theme::tarnwallTeal()) +
        QStringLiteral(
            "; }"
            "QTimeEdit::up-button, QTimeEdit::down-button { subcontrol-origin: border; width: 20px;"
            " border: none; border-left: 1px solid rgba(0,0,0,26); }"
            "QTimeEdit::up-button { subcontrol-position: top right; border-top-right-radius: 6px; }"
            "QTimeEdit::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 6px; }"
            "QTimeEdit::up-button:hover, QTimeEdit::down-button:hover { background: rgba(0,0,0,13); }"
            "QTimeEdit::up-arrow { width: 9px; height: 9px; image: url(") +
        SymbolIcons::resourcePath(QStringLiteral("chevron.up")) +
        QStringLiteral("); }"
                       "QTimeEdit::down-arrow { width: 9px; height: 9px; image: url(") +
        SymbolIcons::resourcePath(QStringLiteral("chevron.down")) + QStringLiteral("); }"));
    // Stepping past 23:59 goes on to 00:00 instead of stopping at the end of the day.
    picker->setWrapping(true);
    return picker;
}
} // namespace

// The schedule and the active flag are stored before any widget exists. Both refresh calls come
// last because they need every widget already built.
ScheduleRow::ScheduleRow(const ScheduleWindow& schedule, bool isActive, UpdateAction onUpdate,
                         DeleteAction onDelete, QWidget* parent)
    : QFrame(parent), m_schedule(schedule), m_isActive(isActive), m_onUpdate(std::move(onUpdate)),
      m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("scheduleRow"));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("scheduleIcon"));
    m_icon->setFixedWidth(kIconSlot);
    m_icon->setAlignment(Qt::AlignCenter);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("scheduleTitle"));
    // Plain text, so a title is never read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(18, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::darkGrey()));

    // Created for every row; `refreshAppearance` shows it only while the schedule is active.
    m_badge = new QLabel(tr("进行中"), this);
    m_badge->setObjectName(QStringLiteral("scheduleActiveBadge"));
    m_badge->setFont(Theme::font(13, QFont::DemiBold));
    m_badge->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::tarnwallTeal()));

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_badge);
    titleRow->addStretch();

    m_start = makeTimePicker(QStringLiteral("scheduleStart"), tr("开始"), this);
    m_end = makeTimePicker(QStringLiteral("scheduleEnd"), tr("结束"), this);
    auto* to = new QLabel(tr("至"), this);
    to->setFont(Theme::font(14));
    m_spanNote = new QLabel(this);
    m_spanNote->setObjectName(QStringLiteral("scheduleSpanNote"));
    m_spanNote->setFont(Theme::font(13));
    m_spanNote->setStyleSheet(QStringLiteral("color: ") + Theme::css(Theme::secondaryText()));

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    timeRow->addWidget(m_start);
    timeRow->addWidget(to);
    timeRow->addWidget(m_end);
    timeRow->addSpacing(4);
    timeRow->addWidget(m_spanNote);
    timeRow->addStretch();

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addLayout(titleRow);
    column->addLayout(timeRow);

    m_enabledSwitch = new ToggleSwitch(this);
    m_enabledSwitch->setObjectName(QStringLiteral("scheduleEnabledSwitch"));
    m_enabledSwitch->setAccessibleName(tr("启用计划"));

    m_deleteButton = new SymbolButton(QStringLiteral("trash"), 17, 28, this);
    m_deleteButton->setObjectName(QStringLiteral("scheduleDeleteButton"));
    m_deleteButton->setSymbolColor(Theme::errorRed());
    m_deleteButton->setToolTip(tr("删除计划"));
    m_deleteButton->setAccessibleName(tr("删除计划"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(16);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    row->addWidget(m_enabledSwitch, 0, Qt::AlignVCenter);
    row->addWidget(m_deleteButton, 0, Qt::AlignVCenter);

    // `timeChanged` fires for each change to a valid time, so every step reaches the owner at
    // once. Setting times inside `refreshContent` is blocked and does not fire it.
    connect(m_start, &QTimeEdit::timeChanged, this, &ScheduleRow::applyStartTime);
    connect(m_end, &QTimeEdit::timeChanged, this, &ScheduleRow::applyEndTime);
    connect(m_enabledSwitch, &ToggleSwitch::toggled, this, &ScheduleRow::applyEnabled);
    // With no delete action set, clicking does nothing.
    connect(m_deleteButton, &SymbolButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });

    // Both run after the connections are made. `refreshContent` blocks signals, so filling in the
    // first values calls no update.
    refreshAppearance();
    refreshContent();
}

// Seconds are dropped and an invalid time counts as midnight. For example 13:45:30 gives 13*60+45
// = 825.
int ScheduleRow::minuteOfDay(QTime time)
{
    return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

QTime ScheduleRow::timeOfDay(int minuteOfDay)
{
    // In C++, `%` keeps the sign of a negative number, so adding a day and taking `%` again is
    // needed. For -30: -30 % 1440 = -30, then (-30+1440) % 1440 = 1410, which is 23:30. For 1500:
    // 60, which is 01:00.
    const int wrapped = ((minuteOfDay % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return QTime(wrapped / 60, wrapped % 60);
}

void ScheduleRow::setSchedule(const ScheduleWindow& schedule, bool isActive)
{
    // Compared before `m_isActive` is overwritten; the icon, background and badge are rebuilt only
    // when the active state flips.
    const bool appearanceChanged = isActive != m_isActive;
    m_schedule = schedule;
    m_isActive = isActive;
    if (appearanceChanged)
        refreshAppearance();
    // Also when nothing changed: a picker may show an edit the model did not take.
    refreshContent();
}

void ScheduleRow::applyStartTime(QTime time)
{
    // A copy, so `m_schedule` keeps the stored values until the owner calls `setSchedule` with
    // what it took.
    ScheduleWindow changed = m_schedule;
    changed.startMinuteOfDay = minuteOfDay(time);
    if (m_onUpdate)
        m_onUpdate(changed);
}

void ScheduleRow::applyEndTime(QTime time)
{
    ScheduleWindow changed = m_schedule;
    changed.endMinuteOfDay = minuteOfDay(time);
    if (m_onUpdate)
        m_onUpdate(changed);
}

void ScheduleRow::applyEnabled(bool isEnabled)
{
    ScheduleWindow changed = m_schedule;
    changed.isEnabled = isEnabled;
    if (m_onUpdate)
        m_onUpdate(changed);
}

void ScheduleRow::refreshAppearance()
{
    // Active schedules show a teal lock and inactive ones a grey clock.
    const QColor tint = m_isActive ? Theme::tarnwallTeal() : Theme::secondaryText();
    const QString symbol = m_isActive ? QStringLiteral("lock.fill") : QStringLiteral("clock");
    // Records which symbol is shown as a dynamic property on the label.
    m_icon->setProperty("symbolName", symbol);
    // The image is rendered in device pixels and tagged with the same ratio. At scale 2, a 44×44
    // image shows as 22×22 logical pixels.
    const qreal scale = devicePixelRatioF();
    QPixmap pixmap =
        QPixmap::fromImage(SymbolIcons::image(symbol, QSize(kIconSize, kIconSize) * scale, tint));
    pixmap.setDevicePixelRatio(scale);
    m_icon->setPixmap(pixmap);

    // The `#scheduleRow` selector limits the rule to this frame, so child widgets keep their own
    // look. Active rows get teal at 10% alpha, the others a faint black.
    setStyleSheet(
        QStringLiteral("QFrame#scheduleRow { border-radius: 8px; background: ") +
        Theme::css(m_isActive ? Theme::withAlpha(Theme::tarnwallTeal(), 0.10) : QColor(0, 0, 0, 9)) +
        QStringLiteral("; }"));
    m_badge->setVisible(m_isActive);
}

void ScheduleRow::refreshContent()
{
    m_title->setText(AppViewModel::scheduleTitle(m_schedule));

    {
        // Showing the stored values is not an edit.
        const QSignalBlocker startBlocker(m_start);
        const QSignalBlocker endBlocker(m_end);
        const QSignalBlocker switchBlocker(m_enabledSwitch);
        // `timeOfDay` wraps any out-of-range stored minute into the day before it is shown.
        m_start->setTime(timeOfDay(m_schedule.startMinuteOfDay));
        m_end->setTime(timeOfDay(m_schedule.endMinuteOfDay));
        m_enabledSwitch->setChecked(m_schedule.isEnabled);
    }
    // An end at or after the start is a same-day window, and equal times count as one too. For
    // 22:00 to 06:00 (1320 > 360), the overnight note is shown.
    m_spanNote->setText(m_schedule.endMinuteOfDay >= m_schedule.startMinuteOfDay ? tr("每天") : tr("跨天"));
}
