/*
 * Parses date-time text into separate fields, converts these into the platform's time types and
 * forms the local zone designator. Parse does the reading for all converters; ParseISO8601 is the
 * same without the report on whether a zone was given, which only ISO8601ToTime needs. The file
 * time is made from the system time, which in turn goes through CTime, while the OLE date is
 * computed directly from the fields.
 */
#include "docmodel/ISO8601.h"

#include <cstring>

#include "platform/mfc/CAtlException.h"
#include "platform/win/calendar.h"

namespace {

// A plain range test does not depend on the locale and takes negative char values, which the C
// library's isdigit does not.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at p; reading stops at the terminating NUL.
bool TwoDigits(const char* p, int& value)
{
    if (!IsDigit(p[0]) || !IsDigit(p[1])) return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// Done means the text ended at a permitted place, Fail that it is malformed, and More that a value
// was read and p stands just after it.
enum class Step { Done, Fail, More };

// One "separator, two digits" step: the text may end before the separator or
// right after it.
Step Field(const char* text, size_t& p, char separator, int& value)
{
    if (!text[p]) return Step::Done;
    if (text[p] != separator) return Step::Fail;
    ++p;
    if (!text[p]) return Step::Done;
    if (!TwoDigits(text + p, value)) return Step::Fail;
    p += 2;
    return Step::More;
}

// The sign is turned round because the span is added to the fields to reach UTC: 12:00 with
// "+08:00" needs minus eight hours and gives 04:00. 'Z' adds nothing.
CTimeSpan ZoneSpan(char sign, int hours, int minutes)
{
    CTimeSpan span(0, hours, minutes, 0);
    if (sign == '+') return -span;
    if (sign == '-') return span;
    return CTimeSpan(0);
}

// The parser of ParseISO8601; hasZone tells whether the text carried a zone designator.
BOOL Parse(const char* text, int& year, int& month, int& day, int& hour, int& minute, int& second, char& zoneSign,
           int& zoneHours, int& zoneMinutes, bool& hasZone)
{
    hasZone = false;
    if (!text) return FALSE;
    year = 0;
    month = 1;
    day = 1;
    hour = 0;
    minute = 0;
    second = 0;
    zoneSign = 'Z';
    zoneHours = 0;
    zoneMinutes = 0;

    // The loop leaves at the first character that is no digit, the terminating NUL included, so a
    // text such as "19" is not read past its end.
    for (int i = 0; i < 4; ++i)
        if (!IsDigit(text[i])) return FALSE;
    year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');

    size_t p = 4;
    Step s = Field(text, p, '-', month);
    // The pattern of all the steps below: "2024" and "2024-" end here with TRUE and the preset
    // month, "2024/05" ends with FALSE.
    if (s != Step::More) return s == Step::Done;
    if (month < 1 || month > 12) return FALSE;
    s = Field(text, p, '-', day);
    if (s != Step::More) return s == Step::Done;
    // The month is not considered, so February 31 passes here and is left to the time type that
    // receives the fields.
    if (day < 1 || day > 31) return FALSE;
    s = Field(text, p, 'T', hour);
    if (s != Step::More) return s == Step::Done;
    s = Field(text, p, ':', minute);
    if (s != Step::More) return s == Step::Done;
    s = Field(text, p, ':', second);
    if (s != Step::More) return s == Step::Done;

    if (!text[p]) return TRUE;
    // A fraction is skipped without rounding: "45.987" gives second 45.
    if (text[p] == '.') {
        ++p;
        while (IsDigit(text[p])) ++p;
        if (!text[p]) return TRUE;
    }
    char c = text[p];
    if (c == 'Z') {
        hasZone = true;
        return TRUE;
    }
    if (c != '+' && c != '-') return FALSE;
    hasZone = true;
    zoneSign = c;
    ++p;
    if (!TwoDigits(text + p, zoneHours)) return FALSE;
    p += 2;
    if (text[p] != ':') return FALSE;
    ++p;
    return TwoDigits(text + p, zoneMinutes) ? TRUE : FALSE;
}

}  // namespace

BOOL ParseISO8601(const char* text, int& year, int& month, int& day, int& hour, int& minute, int& second,
                  char& zoneSign, int& zoneHours, int& zoneMinutes)
{
    bool hasZone;
    return Parse(text, year, month, day, hour, minute, second, zoneSign, zoneHours, zoneMinutes, hasZone);
}

BOOL ISO8601ToSystemTime(const char* text, SYSTEMTIME& st)
{
    std::memset(&st, 0, sizeof st);
    int y, mo, d, h, mi, s, zh, zm;
    char zone;
    if (!ParseISO8601(text, y, mo, d, h, mi, s, zone, zh, zm)) return FALSE;
    CTime t = CTime(y, mo, d, h, mi, s) + ZoneSpan(zone, zh, zm);
    // A local result keeps the caller's structure zeroed if the conversion fails.
    SYSTEMTIME result;
    if (!t.GetAsSystemTime(result)) return FALSE;
    st = result;
    return TRUE;
}

BOOL ISO8601ToTime(const char* text, CTime& time)
{
    time = CTime(int64_t(0));
    int y, mo, d, h, mi, s, zh, zm;
    char zone;
    bool hasZone;
    if (!Parse(text, y, mo, d, h, mi, s, zone, zh, zm, hasZone)) return FALSE;
    if (!hasZone) {
        time = CTime(y, mo, d, h, mi, s);
        return TRUE;
    }
    // The instant the text names: its fields are UTC once the zone offset is taken off.
    int64_t t = wincal::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    // "1970-01-01T08:00:00+08:00" gives 28800 - 28800 = 0, the origin itself.
    t += ZoneSpan(zone, zh, zm).GetTimeSpan();
    // Tested after the offset is applied, because the offset can push a time out of range:
    // "1970-01-01T00:00:00+08:00" gives -28800 and throws, with the target already reset.
    if (t < 0 || t > CTime::kMaxTime) AtlThrow(E_INVALIDARG);
    time = CTime(t);
    return TRUE;
}

BOOL ISO8601ToFileTime(const char* text, FILETIME& ft)
{
    ft.dwLowDateTime = 0;
    ft.dwHighDateTime = 0;
    SYSTEMTIME st;
    if (!ISO8601ToSystemTime(text, st)) return FALSE;
    FILETIME result;
    if (!SystemTimeToFileTime(&st, &result)) return FALSE;
    ft = result;
    return TRUE;
}

BOOL ISO8601ToOleDateTime(const char* text, COleDateTime& dt)
{
    dt = COleDateTime(int64_t(0));
    int y, mo, d, h, mi, s, zh, zm;
    char zone;
    if (!ParseISO8601(text, y, mo, d, h, mi, s, zone, zh, zm)) return FALSE;
    dt = COleDateTime(y, mo, d, h, mi, s);
    COleDateTimeSpan offset(0, zh, zm, 0);
    if (zone == '+')
        dt -= offset;
    else if (zone == '-')
        dt += offset;
    return dt.GetStatus() == COleDateTime::valid;
}

void AppendTimeZoneSuffix(CString& suffix)
{
    TIME_ZONE_INFORMATION tzi;
    if (GetTimeZoneInformation(&tzi) == TIME_ZONE_ID_INVALID) return;
    // Only the standard bias: the suffix does not follow daylight saving.
    LONG hours = -(tzi.Bias / 60);
    // Bias is UTC minus local time in minutes, hence the minus. Division and remainder both round
    // toward zero, so the two parts never differ in sign: -480 gives 8 and 0, 210 gives -3 and
    // -30.
    LONG minutes = -(tzi.Bias % 60);
    char sign = '+';
    // The minutes must be tested too: a bias of 30 gives 0 hours and -30 minutes, which has to
    // become "-00:30".
    if (hours < 0 || minutes < 0) {
        sign = '-';
        if (hours < 0) hours = -hours;
        if (minutes < 0) minutes = -minutes;
    }
    if (hours == 0 && minutes == 0) {
        suffix += "Z";
        return;
    }
    CString text;
    // The X only holds the place of the sign, which is set in the next step; the parts are already
    // positive here.
    text.Format("X%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes));
    text.SetAt(0, sign);
    suffix += text;
}
