// Date-time text: the ISO 8601 forms the archive accepts, their conversion into
// the time types under fixed time zones, and the zone suffix of the standard bias.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "docmodel/ISO8601.h"
#include "platform/mfc/CAtlException.h"

namespace test_docmodel_iso8601 {

// Sets TZ for one scope and puts the earlier state back at its end. The environment belongs to the
// whole process, so the zone holds for every conversion made meanwhile. tzset follows each change
// so that the C library takes up the new value.
class ScopedTZ {
public:
    explicit ScopedTZ(const char* tz)
    {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        // The text is copied because the pointer from getenv may not survive the setenv below.
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTZ()
    {
        // An unset TZ is restored as unset and not as an empty string, since the two can select
        // different zones.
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

// The zones every conversion is checked under: no daylight saving east and west,
// a half-hour zone, and daylight saving in both hemispheres.
const char* const kZones[] = {"UTC0", "CST-8", "EST5EDT,M4.1.0,M10.5.0", "IST-5:30", "AEST-10AEDT,M10.5.0,M3.5.0/3"};

// Puts all eight fields into one text, so a single comparison covers them and a failure prints
// readably. The weekday counts from Sunday as 0: Saturday 2003-05-17 ends in "w6".
std::string Fields(const SYSTEMTIME& st)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d w%d", st.wYear, st.wMonth, st.wDay, st.wHour,
             st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return buf;
}

// The table fixes the defaults: a missing month or day becomes 1, a missing time 0, a missing zone
// 'Z' with offset 0:00. Fractions of a second are dropped and text after a complete offset is
// ignored. Hours, minutes and seconds are not range-checked, so 99:99:99 passes here and is left
// to the converters.
TEST(ISO8601, ParserAcceptsTheListedForms)
{
    struct Case {
        const char* text;
        int y, mo, d, h, mi, s;
        char zone;
        int zh, zm;
    } cases[] = {
        {"2003", 2003, 1, 1, 0, 0, 0, 'Z', 0, 0},
        {"2003-", 2003, 1, 1, 0, 0, 0, 'Z', 0, 0},
        {"2003-05", 2003, 5, 1, 0, 0, 0, 'Z', 0, 0},
        {"2003-05-17T", 2003, 5, 17, 0, 0, 0, 'Z', 0, 0},
        {"2003-05-17T08:30", 2003, 5, 17, 8, 30, 0, 'Z', 0, 0},
        {"2003-05-17T08:30:00Z", 2003, 5, 17, 8, 30, 0, 'Z', 0, 0},
        {"2003-05-17T08:30:00.25+08:00", 2003, 5, 17, 8, 30, 0, '+', 8, 0},
        {"2003-05-17T08:30:00+08:00", 2003, 5, 17, 8, 30, 0, '+', 8, 0},
        {"2003-05-17T08:30:00-03:30", 2003, 5, 17, 8, 30, 0, '-', 3, 30},
        {"2003-05-17T08:30:00.123", 2003, 5, 17, 8, 30, 0, 'Z', 0, 0},
        {"2003-05-17T08:30:00.Z", 2003, 5, 17, 8, 30, 0, 'Z', 0, 0},
        {"2003-05-17T08:30:00+08:00 and more", 2003, 5, 17, 8, 30, 0, '+', 8, 0},
        {"2003-05-17T99:99:99", 2003, 5, 17, 99, 99, 99, 'Z', 0, 0},
    };
    for (const Case& c : cases) {
        // The starting values match no expected result, so an output the parser forgot to set
        // fails its comparison.
        int y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1, zh = -1, zm = -1;
        char zone = '?';
        ASSERT_TRUE(ParseISO8601(c.text, y, mo, d, h, mi, s, zone, zh, zm)) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(mo, c.mo) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_EQ(mi, c.mi) << c.text;
        EXPECT_EQ(s, c.s) << c.text;
        EXPECT_EQ(zone, c.zone) << c.text;
        EXPECT_EQ(zh, c.zh) << c.text;
        EXPECT_EQ(zm, c.zm) << c.text;
    }
}

TEST(ISO8601, ParserRejects)
{
    // Month and day are held to 1-12 and 1-31 whatever the month. An offset needs two digits, a
    // colon and two digits, and may follow only a time with seconds, so "T08:30+08:00" is refused
    // although "T08:30" alone is accepted.
    const char* bad[] = {"2003-13",
                         "2003-00",
                         "2003-05-00",
                         "2003-05-32",
                         "2003/05/17",
                         "2003-05-17T08:30:00+0800",
                         "2003-05-17T08:30:00+8:00",
                         "2003-05-17T08:30:00+08:",
                         "2003-05-17T08:30:00X",
                         "2003-05-17T08:30+08:00",
                         "2003-5",
                         "200",
                         "20a3",
                         "",
                         "20031"};
    for (const char* text : bad) {
        int y, mo, d, h, mi, s, zh, zm;
        char zone;
        // Only the result is checked. The outputs start uninitialised and must not be read after a
        // refusal.
        EXPECT_FALSE(ParseISO8601(text, y, mo, d, h, mi, s, zone, zh, zm)) << text;
    }
    int y, mo, d, h, mi, s, zh, zm;
    char zone;
    EXPECT_FALSE(ParseISO8601(nullptr, y, mo, d, h, mi, s, zone, zh, zm));
}

// The offset is taken off to reach UTC: 08:30 at -05:30 is 14:00, and 03:00 at +05:00 falls on the
// evening before, in the previous year. A text without a zone, such as "2003-05", counts as UTC
// here, whatever TZ says.
TEST(ISO8601, SystemTimeIsTheUtcDateAndTimeInEveryZone)
{
    struct Case {
        const char* text;
        const char* fields;
    } cases[] = {
        {"2003-05-17T08:30:00+08:00", "2003-05-17 00:30:00.000 w6"},
        {"2003-05-17T08:30:00Z", "2003-05-17 08:30:00.000 w6"},
        {"2003-05-17T08:30:00.999-05:30", "2003-05-17 14:00:00.000 w6"},
        {"2003-01-01T03:00:00+05:00", "2002-12-31 22:00:00.000 w2"},
        {"2003-05", "2003-05-01 00:00:00.000 w4"},
    };
    for (const char* zone : kZones) {
        ScopedTZ tz(zone);
        for (const Case& c : cases) {
            SYSTEMTIME st;
            ASSERT_TRUE(ISO8601ToSystemTime(c.text, st)) << zone << " " << c.text;
            EXPECT_EQ(Fields(st), c.fields) << zone << " " << c.text;
            FILETIME ft, expected;
            ASSERT_TRUE(ISO8601ToFileTime(c.text, ft));
            // Converting st gives the expected file time, so the two converters are held to the
            // same instant.
            ASSERT_TRUE(SystemTimeToFileTime(&st, &expected));
            EXPECT_EQ(CompareFileTime(&ft, &expected), 0) << zone << " " << c.text;
        }
    }
}

TEST(ISO8601, ConvertersResetTheirTargetOnFailure)
{
    ScopedTZ tz("CST-8");
    // Each target starts with values other than zero, so that the reset on failure can be seen.
    SYSTEMTIME st = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(ISO8601ToSystemTime("2003/05/17", st));
    EXPECT_EQ(Fields(st), "0000-00-00 00:00:00.000 w0");
    FILETIME ft = {1, 2};
    EXPECT_FALSE(ISO8601ToFileTime("x", ft));
    EXPECT_EQ(ft.dwLowDateTime, 0u);
    EXPECT_EQ(ft.dwHighDateTime, 0u);
    CTime t(int64_t(12345));
    EXPECT_FALSE(ISO8601ToTime("2003-13", t));
    EXPECT_EQ(t.GetTime(), 0);
    COleDateTime dt(2003, 5, 17, 0, 0, 0);
    EXPECT_FALSE(ISO8601ToOleDateTime("bad", dt));
    // After unreadable text the date still reports itself valid: it holds time stamp 0, which
    // reads 08:00 under CST-8. Only the return value tells the caller of the failure.
    EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(dt.Format("%Y-%m-%d %H:%M:%S"), "1970-01-01 08:00:00");

    // Outside the time-stamp range: an error, the target stays reset.
    st.wYear = 5;
    // The text parses, but lies before 1970. That throws, where unreadable text returns false, so
    // a caller has to handle both.
    EXPECT_THROW(ISO8601ToSystemTime("1969-12-31T00:00:00Z", st), CAtlException);
    EXPECT_EQ(st.wYear, 0);
    t = CTime(int64_t(7));
    EXPECT_THROW(ISO8601ToTime("3001-01-02T00:00:00Z", t), CAtlException);
    EXPECT_EQ(t.GetTime(), 0);
    EXPECT_THROW(ISO8601ToFileTime("1900-01-01", ft), CAtlException);
}

// The first three texts name one instant, 2003-05-17 00:30 UTC: 12189 days of 86400 seconds plus
// 1800 give 1053131400. The half second in the third text is dropped.
TEST(ISO8601, TimeIsTheInstantTheTextNames)
{
    for (const char* zone : kZones) {
        ScopedTZ tz(zone);
        CTime t;
        ASSERT_TRUE(ISO8601ToTime("2003-05-17T08:30:00+08:00", t));
        EXPECT_EQ(t.GetTime(), 1053131400) << zone;
        ASSERT_TRUE(ISO8601ToTime("2003-05-17T00:30:00Z", t));
        EXPECT_EQ(t.GetTime(), 1053131400) << zone;
        ASSERT_TRUE(ISO8601ToTime("2003-05-16T21:00:00.5-03:30", t));
        EXPECT_EQ(t.GetTime(), 1053131400) << zone;
        // Without a designator the text is local time.
        CTime local(2003, 5, 17, 8, 30, 0);
        // The parser reports 'Z' for a missing zone as well as for a written one, yet this
        // conversion must tell them apart: this text is local time, the one ending in Z above is
        // UTC.
        ASSERT_TRUE(ISO8601ToTime("2003-05-17T08:30:00", t));
        EXPECT_EQ(t, local) << zone;
    }
}

// The zone is set to New York rules to show that only the offset in the text counts: 08:30 at
// -01:45 becomes 10:15. The year 1850 works here although it lies before the time-stamp range.
// February 30 and hour 24 are refused and leave an invalid date, unlike unreadable text, which
// leaves a valid one.
TEST(ISO8601, OleDateTimeTakesTheZoneOffsetOff)
{
    ScopedTZ tz("EST5EDT,M4.1.0,M10.5.0");
    struct Case {
        const char* text;
        const char* fields;
        bool valid;
    } cases[] = {
        {"2003-05-17T08:30:00+08:00", "2003-05-17 00:30:00", true},
        {"2003-05-17T08:30:00-01:45", "2003-05-17 10:15:00", true},
        {"2003-05-17T08:30:00Z", "2003-05-17 08:30:00", true},
        {"2003-01-01T03:00:00+05:00", "2002-12-31 22:00:00", true},
        {"1850-06-01", "1850-06-01 00:00:00", true},
        {"2003-02-30", "Invalid DateTime", false},
        {"2003-05-17T24:00:00", "Invalid DateTime", false},
    };
    for (const Case& c : cases) {
        COleDateTime dt;
        EXPECT_EQ(ISO8601ToOleDateTime(c.text, dt), c.valid ? TRUE : FALSE) << c.text;
        EXPECT_EQ(dt.Format("%Y-%m-%d %H:%M:%S"), c.fields) << c.text;
    }
}

// The bias is in minutes to be added to local time to reach UTC, so the suffix has the opposite
// sign: -330 becomes +05:30, as 330 is 5 * 60 + 30. A bias of 0 is written "Z", not "+00:00".
TEST(ISO8601, ZoneSuffixFollowsTheStandardBiasOnly)
{
    struct Case {
        const char* tz;
        const char* suffix;
    } cases[] = {
        {"CST-8", "+08:00"},         // bias -480
        {"EST5", "-05:00"},          // bias 300
        {"IST-5:30", "+05:30"},      // bias -330
        {"NST3:30", "-03:30"},       // bias 210
        {"UTC0", "Z"},               // bias 0
        {"GMT0BST,M3.5.0/1,M10.5.0", "Z"},
        // Daylight saving in force all year long does not change the suffix.
        {"XST-8XDT,J1/0,J365/25", "+08:00"},
        {"EST5EDT,M3.2.0,M11.1.0", "-05:00"},
    };
    for (const Case& c : cases) {
        ScopedTZ tz(c.tz);
        // Starting from "x" shows that the suffix is appended and does not replace the text.
        CString suffix("x");
        AppendTimeZoneSuffix(suffix);
        EXPECT_EQ(suffix, CString("x") + c.suffix) << c.tz;
    }
}

}  // namespace test_docmodel_iso8601
