#include "Shared/SystemCalendar.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {
// Sets TZ for one test and puts the old value back.
class ZoneFromEnvironment
{
public:
    ZoneFromEnvironment() : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {}
    ~ZoneFromEnvironment()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
    }
    void set(const char* zone) { qputenv("TZ", zone); }

private:
    bool m_had;
    QByteArray m_old;
};

// The local hour of one instant, which tells the zone the calendar is in.
int localHour(const Calendar& calendar)
{
    return calendar.toLocal(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)).time().hour();
}
} // namespace

TEST(SystemCalendarTest, AChangedZoneIsSeenOnceTheLookupIntervalHasPassed)
{
    ZoneFromEnvironment environment;
    environment.set("Asia/Tokyo");
    SystemCalendar calendar(std::chrono::milliseconds(200));
    EXPECT_EQ(localHour(calendar.current()), 21);

    environment.set("America/New_York");
    EXPECT_EQ(localHour(calendar.current()), 21) << "the zone was looked up again within the interval";
    QThread::msleep(250);
    EXPECT_EQ(localHour(calendar.current()), 7);
}
