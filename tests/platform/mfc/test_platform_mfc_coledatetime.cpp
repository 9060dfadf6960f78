// COleDateTime is a day number from 1899-12-30 with a status; fields round to
// the nearest second; COleDateTimeSpan counts days.
#include <gtest/gtest.h>

#include "platform/mfc/COleDateTime.h"
#include "tests/platform/mfc/scoped_tz.h"

namespace test_platform_mfc_coledatetime {

// Converts dates between calendar fields and day numbers, and checks rounding, time zones,
// arithmetic and status. The whole part of a day number picks the day and the size of the fraction
// gives the time, also for negative numbers, so arithmetic has to take care around day 0. Failures
// do not throw: they set a status that carries on through later operations and shows in the
// getters and in Format.
TEST(COleDateTime, DayNumbers)
{
    // -1.25 is day -1, 1899-12-29, at 06:00, since the quarter counts forward within the day. The
    // last two rows are the first and last days of the range.
    struct Case {
        int y, mo, d, h, mi, s;
        double dt;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},  {1900, 1, 1, 0, 0, 0, 2.0},     {2003, 5, 17, 12, 0, 0, 37758.5},
        {1899, 12, 29, 6, 0, 0, -1.25}, {100, 1, 1, 0, 0, 0, -657434.0}, {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const Case& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid);
        EXPECT_DOUBLE_EQ(t.m_dt, c.dt);
        COleDateTime back(c.dt);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
        EXPECT_EQ(back.GetMinute(), c.mi);
        EXPECT_EQ(back.GetSecond(), c.s);
    }
    COleDateTime sat(2003, 5, 17, 0, 0, 0);
    // Sunday counts as 1, so Saturday is 7.
    EXPECT_EQ(sat.GetDayOfWeek(), 7);
    // 31 + 28 + 31 + 30 + 17 = 137, counting from 1.
    EXPECT_EQ(sat.GetDayOfYear(), 137);
}

TEST(COleDateTime, InvalidFieldsGiveInvalidStatus)
{
    // Each row has one field out of range; the years 99 and 10000 lie just outside the limits.
    const int bad[][6] = {{2003, 2, 29, 0, 0, 0}, {2003, 13, 1, 0, 0, 0}, {2003, 0, 1, 0, 0, 0},
                          {2003, 5, 0, 0, 0, 0},  {2003, 5, 32, 0, 0, 0}, {2003, 5, 17, 24, 0, 0},
                          {2003, 5, 17, 0, 60, 0}, {2003, 5, 17, 0, 0, 60}, {99, 1, 1, 0, 0, 0},
                          {10000, 1, 1, 0, 0, 0}};
    for (const auto& f : bad) {
        COleDateTime t;
        EXPECT_EQ(t.SetDateTime(f[0], f[1], f[2], f[3], f[4], f[5]), COleDateTime::invalid);
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(t.GetYear(), -1);
        EXPECT_EQ(t.Format("%Y"), "Invalid DateTime");
    }
    // One day past the last valid day, 2958465.
    EXPECT_EQ(COleDateTime(2958466.5).GetStatus(), COleDateTime::invalid);
    COleDateTime n;
    n.SetStatus(COleDateTime::null);
    // Null formats as empty text, unlike invalid.
    EXPECT_EQ(n.Format("%Y"), "");
}

TEST(COleDateTime, FieldsRoundToTheNearestSecond)
{
    double base = COleDateTime(2003, 5, 17, 8, 29, 59).m_dt;
    // One second is 1/86400 of a day. 08:29:59.6 rounds up, and the carry must reach the minutes,
    // or 08:29:60 would come out.
    COleDateTime t(base + 0.6 / 86400);
    EXPECT_EQ(t.Format("%Y-%m-%dT%H:%M:%S"), "2003-05-17T08:30:00");
    COleDateTime u(base + 0.4 / 86400);
    EXPECT_EQ(u.GetSecond(), 59);
    // 23:59:59.8 on day 0 rounds to midnight, so the carry reaches the date as well.
    COleDateTime endOfDay(1.0 - 0.2 / 86400);
    EXPECT_EQ(endOfDay.Format("%Y-%m-%d %H:%M:%S"), "1899-12-31 00:00:00");
}

TEST(COleDateTime, LocalTimeOfTimeStampsAndFileTimes)
{
    {
        // POSIX counts offsets westward, so CST-8 lies eight hours ahead of UTC. The block ends
        // this zone before the next one is set.
        ScopedTZ tz("CST-8");
        // The cast selects the time stamp constructor; a double would be taken as a day number.
        COleDateTime origin(int64_t(0));
        EXPECT_EQ(origin.Format("%Y-%m-%d %H:%M:%S"), "1970-01-01 08:00:00");
        // The third field is the day of the week, 6 for Saturday, and the 17 after it is the day.
        // 00:30 UTC becomes 08:30 local time.
        SYSTEMTIME utc = {2003, 5, 6, 17, 0, 30, 0, 0};
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
        EXPECT_EQ(COleDateTime(ft).Format("%H:%M"), "08:30");
    }
    {
        ScopedTZ tz("EST5");
        EXPECT_EQ(COleDateTime(int64_t(0)).Format("%Y-%m-%d %H:%M:%S"), "1969-12-31 19:00:00");
    }
}

TEST(COleDateTime, SpanArithmeticAcrossDayZero)
{
    COleDateTime t(2003, 5, 17, 8, 30, 0);
    COleDateTime u = t - COleDateTimeSpan(0, 8, 0, 0);
    EXPECT_EQ(u.Format("%Y-%m-%d %H:%M:%S"), "2003-05-17 00:30:00");
    // A span's fields may exceed their usual range: 90 minutes after 00:30 is 02:00.
    u += COleDateTimeSpan(0, 0, 90, 0);
    EXPECT_EQ(u.Format("%H:%M"), "02:00");

    // Before 1899-12-30 the fraction counts away from day 0.
    COleDateTime early = COleDateTime(1899, 12, 30, 6, 0, 0) - COleDateTimeSpan(0, 12, 0, 0);
    // 0.25 - 0.5 is -0.25 on a straight time line, which is 18:00 on day -1 and is written as
    // -1.75. Left at -0.25, it would read as 06:00 on day 0.
    EXPECT_DOUBLE_EQ(early.m_dt, -1.75);
    EXPECT_EQ(early.Format("%Y-%m-%d %H:%M"), "1899-12-29 18:00");
    COleDateTimeSpan d = COleDateTime(1899, 12, 31, 0, 0, 0) - early;
    // Both dates go back to the straight line first: 1 - (-0.25) = 1.25. Subtracting the raw
    // numbers would give 2.75.
    EXPECT_DOUBLE_EQ(static_cast<double>(d), 1.25);
    EXPECT_TRUE(early < COleDateTime(1899, 12, 30, 0, 0, 0));

    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    // Two days past the last valid date sets the status to invalid.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(2.0)).GetStatus(), COleDateTime::invalid);
}

TEST(COleDateTimeSpan, TotalsRoundHalvesAwayFromZero)
{
    struct Case {
        double seconds;
        double total;
    } cases[] = {{1.5, 2}, {-1.5, -2}, {1.49, 1}, {86400.0 * 3 + 0.5, 86400.0 * 3 + 1}, {0, 0}};
    // Dividing by 86400 is rarely exact, so the halves must survive a small error in the day
    // fraction: 259200.5 seconds still gives 259201.
    for (const Case& c : cases) EXPECT_EQ(COleDateTimeSpan(c.seconds / 86400).GetTotalSeconds(), c.total) << c.seconds;

    COleDateTimeSpan s(1, 2, 3, 4);
    EXPECT_EQ(s.GetDays(), 1);
    EXPECT_EQ(s.GetHours(), 2);
    EXPECT_EQ(s.GetMinutes(), 3);
    EXPECT_EQ(s.GetSeconds(), 4);
    // 86400 + 7200 + 180 + 4.
    EXPECT_EQ(s.GetTotalSeconds(), 93784);
    // 1440 + 120 + 3; the 4 seconds are dropped.
    EXPECT_EQ(s.GetTotalMinutes(), 1563);
    // The parts of a negative span carry its sign.
    EXPECT_EQ(COleDateTimeSpan(-s).GetHours(), -2);
    // Spans have a range too, and four million days lie beyond it.
    EXPECT_EQ(COleDateTimeSpan(4e6).GetStatus(), COleDateTimeSpan::invalid);
}

}  // namespace test_platform_mfc_coledatetime
