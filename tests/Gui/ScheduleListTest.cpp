/*
 * Drives ScheduleListView over the fixture's model to check what each daily schedule row shows
 * (start and end editors, span note, in-force marking) and that edits, switches, deletes and adds
 * made through row widgets reach the model. Each test loads its windows first and only then
 * touches list(), because the view is built once over whatever the model holds at that moment.
 * Rows are always looked up by schedule id, since the view orders rows itself. ScheduleRow's
 * static minute conversions are checked on their own without a view.
 */
#include "GuiFixture.h"
#include "TarnwallApp/Features/Schedules/ScheduleListView.h"
#include "TarnwallApp/Features/Schedules/ScheduleRow.h"
#include "TarnwallApp/Widgets/ToggleSwitch.h"

#include <QLabel>
#include <QTest>
#include <QTimeEdit>

#include <memory>

class ScheduleListTest : public GuiTest
{
protected:
    // Builds the view on first use only, sizes it to 900x500, shows it and settles so rows exist
    // before any lookup; every later call returns that same view, so loading new windows
    // afterwards does not rebuild it.
    ScheduleListView& list()
    {
        if (!m_list) {
            m_list = std::make_unique<ScheduleListView>(*model);
            m_list->resize(900, 500);
            m_list->show();
            settle();
        }
        return *m_list;
    }

    // Matches by id rather than position because view order can differ from load order. A missing
    // id records a non-fatal failure and returns nullptr, so the table-driven callers assert
    // non-null before using the row.
    ScheduleRow* rowFor(const QUuid& id)
    {
        for (ScheduleRow* row : list().rows()) {
            if (row->schedule().id == id)
                return row;
        }
        ADD_FAILURE() << "no row for " << id.toString().toStdString();
        return nullptr;
    }

    // A configuration with these windows, 10:00 local time.
    void loadWindows(const QList<ScheduleWindow>& windows)
    {
        // Only the schedules are replaced; every other setting keeps the sample's value.
        BlockConfigurationSnapshot snapshot = BlockConfigurationSnapshot::sample();
        snapshot.schedules = windows;
        loadedWith(snapshot);
    }

private:
    // Null until list() first runs; owning it here ties the view's lifetime to the test.
    std::unique_ptr<ScheduleListView> m_list;
};

TEST_F(ScheduleListTest, SpanNoteSaysAcrossMidnightOnlyWhenTheEndIsEarlier)
{
    // Each entry gives stored minute-of-day bounds, the HH:mm both editors must show and the
    // expected span note. Night runs 1320 to 360, end earlier, so it crosses midnight; equal
    // bounds 480/480 do not count as crossing; 600 to 1440 shows its end as 00:00 yet stays daily,
    // because the note compares the stored 1440 with 600, not the displayed time.
    const struct
    {
        const char* name;
        int start;
        int end;
        const char* shownStart;
        const char* shownEnd;
        const char* note;
    } rows[] = {
        {"night", 22 * 60, 6 * 60, "22:00", "06:00", "跨天"},
        {"same minute", 8 * 60, 8 * 60, "08:00", "08:00", "每天"},
        {"office hours", 9 * 60, 18 * 60, "09:00", "18:00", "每天"},
        {"last minute", 0, 1439, "00:00", "23:59", "每天"},
        {"end of day", 600, 1440, "10:00", "00:00", "每天"},
    };
    QList<ScheduleWindow> windows;
    for (const auto& row : rows)
        windows << dailyWindow(row.name, row.start, row.end);
    loadWindows(windows);

    // windows was built in table order, so index i pairs each loaded window with its expected row.
    for (qsizetype i = 0; i < windows.size(); ++i) {
        ScheduleRow* row = rowFor(windows[i].id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(find<QTimeEdit>(row, "scheduleStart")->time().toString(QStringLiteral("HH:mm")),
                  QString::fromLatin1(rows[i].shownStart))
            << rows[i].name;
        EXPECT_EQ(find<QTimeEdit>(row, "scheduleEnd")->time().toString(QStringLiteral("HH:mm")),
                  QString::fromLatin1(rows[i].shownEnd))
            << rows[i].name;
        EXPECT_EQ(find<QLabel>(row, "scheduleSpanNote")->text(), QString::fromUtf8(rows[i].note))
            << rows[i].name;
    }
}

TEST(ScheduleRowMinutes, ConvertBothWays)
{
    // 7*60+45 = 465; seconds are dropped, so 23:59:59 gives 1439, and an invalid QTime gives 0.
    // timeOfDay wraps by a whole day: 1440 gives 00:00 and -5 becomes 1435, 23:55.
    EXPECT_EQ(ScheduleRow::minuteOfDay(QTime(7, 45)), 465);
    EXPECT_EQ(ScheduleRow::minuteOfDay(QTime(23, 59, 59)), 1439);
    EXPECT_EQ(ScheduleRow::minuteOfDay(QTime()), 0);
    EXPECT_EQ(ScheduleRow::timeOfDay(1439), QTime(23, 59));
    EXPECT_EQ(ScheduleRow::timeOfDay(1440), QTime(0, 0));
    EXPECT_EQ(ScheduleRow::timeOfDay(-5), QTime(23, 55));
}

TEST_F(ScheduleListTest, PickingAStartTimeStoresItsMinuteOfDay)
{
    // Moving the start from 22:00 to 07:45 rewrites only startMinuteOfDay (465); end and title
    // stay, the fixture's stored snapshot carries 465 too, and with end 360 still below 465 the
    // note keeps saying the window crosses midnight.
    const ScheduleWindow night = dailyWindow("夜间", 22 * 60, 6 * 60);
    loadWindows({night});

    find<QTimeEdit>(rowFor(night.id), "scheduleStart")->setTime(QTime(7, 45));
    settle();

    ASSERT_EQ(model->snapshot().schedules.size(), 1);
    const ScheduleWindow& stored = model->snapshot().schedules.first();
    EXPECT_EQ(stored.startMinuteOfDay, 465);
    EXPECT_EQ(stored.endMinuteOfDay, 6 * 60);
    EXPECT_EQ(stored.title, night.title);
    EXPECT_EQ(storedSnapshot().schedules.first().startMinuteOfDay, 465);
    EXPECT_EQ(find<QLabel>(rowFor(night.id), "scheduleSpanNote")->text(), QStringLiteral("跨天"));
}

TEST_F(ScheduleListTest, TypingAnEndTimeUpdatesTheWholeSchedule)
{
    // The last argument false yields a disabled window, so the checks below show that typing "20"
    // into the end editor's hour section changes only the end (1200) and leaves start, disabled
    // state and weekdays as they were.
    const ScheduleWindow office = dailyWindow("白天", 9 * 60, 18 * 60, false);
    loadWindows({office});
    auto* end = find<QTimeEdit>(rowFor(office.id), "scheduleEnd");
    end->setFocus();
    end->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(end, QStringLiteral("20"));
    settle();

    const ScheduleWindow& stored = model->snapshot().schedules.first();
    EXPECT_EQ(stored.endMinuteOfDay, 20 * 60);
    EXPECT_EQ(stored.startMinuteOfDay, 9 * 60);
    EXPECT_FALSE(stored.isEnabled);
    EXPECT_EQ(stored.weekdays, office.weekdays);
}

TEST_F(ScheduleListTest, EqualTimesSpringToTheModelsOneHourWindow)
{
    const ScheduleWindow office = dailyWindow("白天", 9 * 60, 18 * 60, false);
    loadWindows({office});

    // Picking an end equal to the 09:00 start makes the model store 600, one hour after the start,
    // and the editor is redrawn with the model's value instead of the picked 09:00.
    find<QTimeEdit>(rowFor(office.id), "scheduleEnd")->setTime(QTime(9, 0));
    settle();

    EXPECT_EQ(model->snapshot().schedules.first().endMinuteOfDay, 10 * 60);
    EXPECT_EQ(find<QTimeEdit>(rowFor(office.id), "scheduleEnd")->time(), QTime(10, 0));
}

TEST_F(ScheduleListTest, SwitchAndDeleteGoToTheModel)
{
    const ScheduleWindow first = dailyWindow("A 计划", 20 * 60, 21 * 60);
    const ScheduleWindow second = dailyWindow("B 计划", 21 * 60, 22 * 60);
    // Loaded B (21:00) then A (20:00): the view lists A first by start time, while the snapshot
    // keeps load order, so A is schedules[1] there.
    loadWindows({second, first});
    ASSERT_EQ(list().rows().size(), 2);
    EXPECT_EQ(list().rows()[0]->schedule().id, first.id);

    click(find<ToggleSwitch>(rowFor(first.id), "scheduleEnabledSwitch"));
    EXPECT_FALSE(model->snapshot().schedules[1].isEnabled);
    EXPECT_TRUE(model->snapshot().schedules[0].isEnabled);

    click(find<QWidget>(rowFor(first.id), "scheduleDeleteButton"));
    ASSERT_EQ(model->snapshot().schedules.size(), 1);
    EXPECT_EQ(model->snapshot().schedules.first().id, second.id);
    ASSERT_EQ(list().rows().size(), 1);
    EXPECT_EQ(list().rows().first()->schedule().id, second.id);
}

// With no schedules only the empty state shows; the add button creates one default daily schedule
// and the empty state hides.
TEST_F(ScheduleListTest, EmptyStateGivesWayToTheFirstSchedule)
{
    loadWindows({});
    EXPECT_TRUE(find<QWidget>(&list(), "scheduleEmptyState")->isVisible());
    EXPECT_TRUE(list().rows().isEmpty());
    EXPECT_EQ(find<QWidget>(&list(), "scheduleAddButton")->toolTip(), QStringLiteral("新增每日锁定计划"));

    click(find<QWidget>(&list(), "scheduleAddButton"));

    EXPECT_FALSE(find<QWidget>(&list(), "scheduleEmptyState")->isVisible());
    ASSERT_EQ(list().rows().size(), 1);
    ScheduleRow* row = list().rows().first();
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(find<QLabel>(row, "scheduleTitle")->text(), QStringLiteral("每日锁定"));
    // 09:00 to 18:00 holds 10:00: the new schedule is in force at once.
    EXPECT_TRUE(row->isActive());
}

TEST_F(ScheduleListTest, TheScheduleInForceIsMarked)
{
    const ScheduleWindow now = dailyWindow("上午", 9 * 60, 12 * 60);
    const ScheduleWindow later = dailyWindow("下午", 14 * 60, 18 * 60);
    loadWindows({now, later});

    // The window in force gets the lock.fill icon symbol, a visible badge and a stylesheet
    // containing the teal rgba prefix; the other gets the clock symbol and none of these.
    const struct
    {
        const ScheduleWindow* window;
        bool active;
        const char* symbol;
    } rows[] = {{&now, true, "lock.fill"}, {&later, false, "clock"}};
    for (const auto& row : rows) {
        ScheduleRow* widget = rowFor(row.window->id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->isActive(), row.active);
        EXPECT_EQ(find<QLabel>(widget, "scheduleIcon")->property("symbolName").toString(),
                  QString::fromLatin1(row.symbol));
        EXPECT_EQ(find<QLabel>(widget, "scheduleActiveBadge")->isVisible(), row.active);
        EXPECT_EQ(widget->styleSheet().contains(QStringLiteral("rgba(89,168,171,")), row.active);
    }

    // At 14:00 the afternoon takes over.
    tick(4 * 3600);
    // tick moves 10:00 on by 14400 seconds to exactly 14:00, minute 840, the later window's start,
    // so a window's start minute already counts as in force while the morning one ended at 720.
    EXPECT_FALSE(rowFor(now.id)->isActive());
    EXPECT_TRUE(rowFor(later.id)->isActive());
    EXPECT_TRUE(find<QLabel>(rowFor(later.id), "scheduleActiveBadge")->isVisible());
}
