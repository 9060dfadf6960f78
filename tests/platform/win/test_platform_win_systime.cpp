// SYSTEMTIME/FILETIME conversions and the time zone taken from TZ behave as
// the Windows calendar functions do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/win/systime.h"

namespace test_platform_win_systime {

// Checks the calendar conversions against fixed instants, then checks zone handling under chosen
// TZ strings. St builds the input fields, while Ticks and FromTicks turn a FILETIME into one
// 64-bit number and back, so that a zone offset becomes plain arithmetic on 100 ns units. ScopedTZ
// swaps the process-wide TZ variable for one scope and puts the earlier state back on exit, so it
// must not overlap with threads that read or change the environment. The tests of UTC fields and
// FILETIME need no ScopedTZ, because no zone enters into them.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* tz)
    {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        // The pointer from getenv leads into the environment, which the setenv below may
        // overwrite, so the text is copied first.
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        // The C library keeps the parsed zone, so a changed TZ is sure to count only after tzset;
        // the destructor needs the same step.
        tzset();
    }
    ~ScopedTZ()
    {
        // An unset TZ and an empty one select different zones, so the flag decides between
        // restoring a value and removing the variable.
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(uint64_t t)
{
    FILETIME ft;
    // The cast keeps the low 32 bits: 0x100000000 gives low 0 and high 1.
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

// Fields are passed on unchecked, so impossible dates can be built on purpose. wDayOfWeek stays 0
// whatever the date.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// 3600 seconds of 10,000,000 ticks each.
constexpr uint64_t kTicksPerHour = 36000000000ull;

TEST(SysTime, SystemTimeToFileTimeKnownInstants)
{
    // Ticks count from 1601-01-01 UTC. 1970 lies 11,644,473,600 seconds later, and the last case
    // another 1,053,160,200.25 seconds, where the 250 ms add 2,500,000 ticks.
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
    } cases[] = {
        {St(1601, 1, 1), 0},
        {St(1970, 1, 1), 116444736000000000ull},
        {St(2003, 5, 17, 8, 30, 0, 250), 126976338002500000ull},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(Ticks(ft), c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    // The weekday is checked apart from the round trip, because St leaves it 0 in the expected
    // values.
    SYSTEMTIME st;
    FILETIME ft = FromTicks(126976338002500000ull);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wDayOfWeek, 6);  // a Saturday
    ft = FromTicks(0);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wDayOfWeek, 1);  // 1601-01-01 was a Monday
}

TEST(SysTime, SystemTimeToFileTimeRejectsFieldsOutOfRange)
{
    // Each entry breaks a single field: a day its month lacks, a month or day of 0, a year before
    // 1601, or the first value past the end, such as hour 24 or millisecond 1000.
    const SYSTEMTIME bad[] = {St(2003, 2, 29), St(2003, 13, 1), St(2003, 0, 1),    St(2003, 4, 31),
                              St(2003, 1, 0),  St(1600, 12, 31), St(2003, 1, 1, 24), St(2003, 1, 1, 0, 60),
                              St(2003, 1, 1, 0, 0, 60), St(2003, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft = {123, 456};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    SYSTEMTIME leap = St(2004, 2, 29);
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));
    // Only the top bit is set, which makes 2^63 ticks, a value that turns negative when read as
    // signed.
    FILETIME huge = {0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST(SysTime, LocalFileTimeFollowsTheZoneAndDaylightSaving)
{
    SYSTEMTIME winter = St(2003, 1, 15, 12), summer = St(2003, 7, 15, 12);
    FILETIME w, s;
    ASSERT_TRUE(SystemTimeToFileTime(&winter, &w));
    ASSERT_TRUE(SystemTimeToFileTime(&summer, &s));
    // A TZ offset counts westward, so CST-8 is eight hours ahead of UTC. In the AEST case daylight
    // time covers January, so winter and summer here name the months of the north.
    struct Case {
        const char* tz;
        int64_t winterHours, summerHours;
    } cases[] = {
        {"CST-8", 8, 8},
        {"EST5EDT,M4.1.0,M10.5.0", -5, -4},
        {"AEST-10AEDT,M10.5.0,M3.5.0/3", 11, 10},
        {"UTC0", 0, 0},
    };
    for (const Case& c : cases) {
        ScopedTZ tz(c.tz);
        FILETIME local, utc;
        ASSERT_TRUE(FileTimeToLocalFileTime(&w, &local));
        // The unsigned difference wraps when local time is behind UTC, and the signed cast brings
        // it back: -5 hours gives -180,000,000,000.
        EXPECT_EQ(static_cast<int64_t>(Ticks(local) - Ticks(w)), c.winterHours * static_cast<int64_t>(kTicksPerHour))
            << c.tz;
        // Noon in mid-January and mid-July is far from any clock change, so the local time maps
        // back to exactly one UTC time.
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        EXPECT_EQ(Ticks(utc), Ticks(w)) << c.tz;
        ASSERT_TRUE(FileTimeToLocalFileTime(&s, &local));
        EXPECT_EQ(static_cast<int64_t>(Ticks(local) - Ticks(s)), c.summerHours * static_cast<int64_t>(kTicksPerHour))
            << c.tz;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        EXPECT_EQ(Ticks(utc), Ticks(s)) << c.tz;
    }
}

TEST(SysTime, TimeZoneInformationFromTZ)
{
    // Biases are minutes to add to local time to get UTC, hence 300 for EST5 and -330 for
    // IST-5:30. The daylight bias comes on top: 300 - 60 = 240 for EDT.
    struct Case {
        const char* tz;
        LONG bias;
        LONG daylightBias;
        bool hasDst;
    } cases[] = {
        {"CST-8", -480, 0, false},     {"EST5", 300, 0, false},       {"IST-5:30", -330, 0, false},
        {"NST3:30", 210, 0, false},    {"UTC0", 0, 0, false},
        {"EST5EDT,M3.2.0,M11.1.0", 300, -60, true},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, true},
    };
    for (const Case& c : cases) {
        ScopedTZ tz(c.tz);
        TIME_ZONE_INFORMATION tzi;
        DWORD id = GetTimeZoneInformation(&tzi);
        EXPECT_EQ(tzi.Bias, c.bias) << c.tz;
        EXPECT_EQ(tzi.StandardBias, 0) << c.tz;
        EXPECT_EQ(tzi.DaylightBias, c.daylightBias) << c.tz;
        if (c.hasDst) {
            // The answer depends on the day the test runs, so either season is accepted.
            EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT) << c.tz;
        } else {
            EXPECT_EQ(id, TIME_ZONE_ID_UNKNOWN) << c.tz;
            // Month 0 marks a zone without clock changes.
            EXPECT_EQ(tzi.DaylightDate.wMonth, 0) << c.tz;
        }
    }
    {
        // M3.2.0 is the second Sunday of March. Neither rule gives a time, so the POSIX default of
        // 02:00 is expected for both.
        ScopedTZ tz("EST5EDT,M3.2.0,M11.1.0");
        TIME_ZONE_INFORMATION tzi;
        GetTimeZoneInformation(&tzi);
        EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
        EXPECT_EQ(tzi.DaylightDate.wHour, 2);
        EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0);
        EXPECT_EQ(tzi.StandardDate.wMonth, 11);
        EXPECT_EQ(tzi.StandardDate.wHour, 2);
        EXPECT_EQ(tzi.StandardName[0], 'E');
        EXPECT_EQ(tzi.DaylightName[1], 'D');
    }
    {
        // The "/3" moves the return to standard time to 03:00.
        ScopedTZ tz("AEST-10AEDT,M10.1.0,M4.1.0/3");
        TIME_ZONE_INFORMATION tzi;
        GetTimeZoneInformation(&tzi);
        EXPECT_EQ(tzi.DaylightDate.wMonth, 10);
        EXPECT_EQ(tzi.StandardDate.wMonth, 4);
        EXPECT_EQ(tzi.StandardDate.wHour, 3);
    }
}

TEST(SysTime, LocalAndSystemTimeDifferByTheZoneOffset)
{
    ScopedTZ tz("CST-8");
    SYSTEMTIME local, utc;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME a, b;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &b));
    // What remains after taking off the eight hours is the time that passed between the two clock
    // reads, for which five seconds are allowed.
    int64_t diff = static_cast<int64_t>(Ticks(a) - Ticks(b)) - 8 * static_cast<int64_t>(kTicksPerHour);
    EXPECT_LT(diff < 0 ? -diff : diff, 5 * 10000000LL);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    int64_t d2 = static_cast<int64_t>(Ticks(now) - Ticks(b));
    EXPECT_LT(d2 < 0 ? -d2 : d2, 5 * 10000000LL);
}

TEST(SysTime, CompareFileTimeOrdersByBothHalves)
{
    // a has high 1 and low 0, b has high 0 and low 0xFFFFFFFF, so a comparison that looked at the
    // low halves first would order them wrongly.
    FILETIME a = FromTicks(0x100000000ull), b = FromTicks(0xFFFFFFFFull), c = FromTicks(0x100000000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), 1);
    EXPECT_EQ(CompareFileTime(&b, &a), -1);
    EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

}  // namespace test_platform_win_systime
