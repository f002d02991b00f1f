#pragma once

#include "Shared/ScheduleWindow.h"

#include <QFrame>
#include <QTime>

#include <functional>

class QLabel;
class QTimeEdit;
class SymbolButton;
class ToggleSwitch;

// One daily schedule: its state icon, title, start and end pickers, the on/off switch and the
// delete button. Every edit hands a changed copy of the schedule to `onUpdate`; the row never
// keeps an edit the owner did not take, since the owner redraws it from the model.
class ScheduleRow : public QFrame
{
    Q_OBJECT

public:
    using UpdateAction = std::function<void(const ScheduleWindow&)>;
    using DeleteAction = std::function<void()>;

    ScheduleRow(const ScheduleWindow& schedule, bool isActive, UpdateAction onUpdate, DeleteAction onDelete,
                QWidget* parent = nullptr);

    // Redraws the row in place, so that a picker being edited keeps its focus.
    void setSchedule(const ScheduleWindow& schedule, bool isActive);
    const ScheduleWindow& schedule() const { return m_schedule; }
    bool isActive() const { return m_isActive; }

    // Whole minutes since midnight of a time of day.
    static int minuteOfDay(QTime time);
    // The time of day that many minutes after midnight, wrapping past a day as a clock does.
    static QTime timeOfDay(int minuteOfDay);

private:
    void applyStartTime(QTime time);
    void applyEndTime(QTime time);
    void applyEnabled(bool isEnabled);
    void refreshAppearance();
    void refreshContent();

    ScheduleWindow m_schedule;
    bool m_isActive = false;
    UpdateAction m_onUpdate;
    DeleteAction m_onDelete;

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    QTimeEdit* m_start = nullptr;
    QTimeEdit* m_end = nullptr;
    QLabel* m_spanNote = nullptr;
    ToggleSwitch* m_enabledSwitch = nullptr;
    SymbolButton* m_deleteButton = nullptr;
};
