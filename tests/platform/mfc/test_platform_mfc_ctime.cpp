// CTime counts seconds since 1970 (UTC) and shows them as local time with
// strftime codes in the C locale; CTimeSpan splits a second count.
#include <gtest/gtest.h>

#include <clocale>

#include "platform/mfc/CAtlException.h"
#include "platform/mfc/CTime.h"
#include "tests/platform/mfc/scoped_tz.h"

namespace test_platform_mfc_ctime {

// Each check runs under a fixed zone, so the expected numbers don't depend on the machine.
// ScopedTZ sits in its own block so that the first zone's object is gone before the second is
// made.
TEST(CTime, FieldsAreLocalTime)
{
    {
        // POSIX zone strings count hours west of Greenwich, so "CST-8" is eight hours ahead of
        // UTC: 08:30 local is 00:30 UTC, second 1053131400.
        ScopedTZ tz("CST-8");
        CTime t(2003, 5, 17, 8, 30, 0);
        EXPECT_EQ(t.GetTime(), 1053131400);
        EXPECT_EQ(t.GetYear(), 2003);
        EXPECT_EQ(t.GetMonth(), 5);
        EXPECT_EQ(t.GetDay(), 17);
        EXPECT_EQ(t.GetHour(), 8);
        EXPECT_EQ(t.GetMinute(), 30);
        EXPECT_EQ(t.GetSecond(), 0);
        // Days count from Sunday as 1, so Saturday is 7.
        EXPECT_EQ(t.GetDayOfWeek(), 7);
        EXPECT_EQ(t.Format("%Y-%m-%dT%H:%M:%S"), "2003-05-17T08:30:00");
        EXPECT_EQ(t.FormatGmt("%Y-%m-%d %H:%M"), "2003-05-17 00:30");
    }
    {
        // Daylight saving decided by the C library.
        ScopedTZ tz("EST5EDT,M4.1.0,M10.5.0");
        // Noon in July is daylight time, four hours behind UTC (16:00 UTC); noon in January is
        // five behind, hence "17" below.
        EXPECT_EQ(CTime(2003, 7, 1, 12, 0, 0).GetTime(), 1057075200);
        EXPECT_EQ(CTime(2003, 1, 1, 12, 0, 0).FormatGmt("%H"), "17");
        EXPECT_EQ(CTime(1057075200).GetHour(), 12);
    }
}

TEST(CTime, RangeIs1970To3000)
{
    ScopedTZ tz("CST-8");
    // The limits apply to the UTC instant, not the local year: 08:00 here is second 0, and one
    // second earlier would be -1, which throws.
    EXPECT_EQ(CTime(1970, 1, 1, 8, 0, 0).GetTime(), 0);
    EXPECT_THROW(CTime(1970, 1, 1, 7, 59, 59), CAtlException);
    EXPECT_THROW(CTime(1960, 1, 1, 0, 0, 0), CAtlException);
    EXPECT_EQ(CTime(3001, 1, 1, 7, 59, 59).GetTime(), CTime::kMaxTime);
    EXPECT_THROW(CTime(3001, 1, 1, 8, 0, 0), CAtlException);

    // Instants without a calendar form format as empty text.
    EXPECT_EQ(CTime(int64_t(-1)).Format("%Y"), "");
    // Building from a raw count does not throw out of range, unlike building from calendar fields;
    // the instant only reads as empty text or zero fields.
    EXPECT_EQ(CTime(CTime::kMaxTime + 1).Format("%Y"), "");
    EXPECT_EQ(CTime(int64_t(-1)).GetYear(), 0);
    EXPECT_EQ(CTime(int64_t(0)).Format("%Y-%m-%d %H"), "1970-01-01 08");
}

TEST(CTime, FromSystemTimeAndFileTime)
{
    ScopedTZ tz("CST-8");
    // SYSTEMTIME puts the weekday before the day: 6 is Saturday, 17 the date.
    SYSTEMTIME st = {2003, 5, 6, 17, 8, 30, 0, 0};
    EXPECT_EQ(CTime(st).GetTime(), 1053131400);
    SYSTEMTIME old = {1899, 12, 0, 31, 0, 0, 0, 0};
    EXPECT_EQ(CTime(old).GetTime(), 0);  // before 1900: the origin

    SYSTEMTIME back;
    ASSERT_TRUE(CTime(1053131400).GetAsSystemTime(back));
    EXPECT_EQ(back.wHour, 8);
    // SYSTEMTIME counts Sunday as 0, so the Saturday that GetDayOfWeek calls 7 is 6 here.
    EXPECT_EQ(back.wDayOfWeek, 6);

    // A file time is UTC; the CTime is the same instant.
    SYSTEMTIME utc = {2003, 5, 6, 17, 0, 30, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    EXPECT_EQ(CTime(ft).GetTime(), 1053131400);
}

TEST(CTime, FormatUsesTheCLocale)
{
    ScopedTZ tz("UTC0");
    const char* previous = setlocale(LC_TIME, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    setlocale(LC_TIME, "");  // whatever the environment offers must not matter
    CTime t(2003, 5, 17, 8, 30, 0);
    EXPECT_EQ(t.Format("%A %B %p %%"), "Saturday May AM %");
    // The locale is process-wide, so it is put back for the tests that follow.
    setlocale(LC_TIME, saved.c_str());
    EXPECT_EQ(t.Format(""), "");
}

TEST(CTime, ArithmeticWithSpans)
{
    CTime a(int64_t(1000)), b(int64_t(4600));
    CTimeSpan d = b - a;
    EXPECT_EQ(d.GetTotalSeconds(), 3600);
    EXPECT_EQ((a + d).GetTime(), 4600);
    // The four arguments are days, hours, minutes and seconds: one hour, 4600 - 3600 = 1000.
    EXPECT_EQ((b - CTimeSpan(0, 1, 0, 0)).GetTime(), 1000);
    EXPECT_TRUE(a < b);
    a += CTimeSpan(1);
    EXPECT_EQ(a.GetTime(), 1001);
}

TEST(CTimeSpan, Components)
{
    // Hours, minutes and seconds are what remains after the larger units. 25 h 61 min 61 s is
    // 93721 s, which reads as 1 day 2:02:01; a negative span gives each part a minus sign.
    struct Case {
        CTimeSpan span;
        int64_t total, days;
        LONG hours, minutes, seconds;
    } cases[] = {
        {CTimeSpan(1, 2, 3, 4), 93784, 1, 2, 3, 4},
        {CTimeSpan(-93784), -93784, -1, -2, -3, -4},
        {CTimeSpan(0, 0, 0, 59), 59, 0, 0, 0, 59},
        {CTimeSpan(0, 25, 61, 61), 93721, 1, 2, 2, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.span.GetTotalSeconds(), c.total);
        EXPECT_EQ(c.span.GetDays(), c.days);
        EXPECT_EQ(c.span.GetHours(), c.hours);
        EXPECT_EQ(c.span.GetMinutes(), c.minutes);
        EXPECT_EQ(c.span.GetSeconds(), c.seconds);
    }
    EXPECT_EQ(CTimeSpan(5) - CTimeSpan(7), CTimeSpan(-2));
}

}  // namespace test_platform_mfc_ctime
