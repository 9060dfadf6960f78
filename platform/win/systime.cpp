/*
 * Converts between SYSTEMTIME fields, FILETIME ticks and the C library's time_t. Ticks count from
 * 1601 and time_t from 1970, so the conversions pass through whole days or seconds shifted by
 * kEpochDays1601. Local time comes from localtime_r and mktime, which apply the zone's rules for
 * the instant asked about rather than today's offset. GetTimeZoneInformation has no table of rules
 * to read: it samples the year month by month and searches the months in which the daylight flag
 * changes.
 */
#include "platform/win/systime.h"

#include <cstring>
#include <ctime>

#include "platform/win/calendar.h"

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDays1601 = 134774;
constexpr int64_t kMaxFileTime = INT64_MAX;

// A value with the top bit set comes out negative, which is how the local time conversions
// recognise and refuse it.
int64_t ToTicks(const FILETIME* ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime);
}

void FromTicks(uint64_t ticks, LPFILETIME ft)
{
    ft->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

void FillFromTm(const struct tm& t, WORD ms, LPSYSTEMTIME st)
{
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = ms;
}

// Seconds and milliseconds come from one reading of the clock, so they cannot fall on different
// sides of a second's turn.
void Now(time_t& sec, WORD& ms)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    sec = ts.tv_sec;
    ms = static_cast<WORD>(ts.tv_nsec / 1000000);
}

// Local time offset east of UTC in seconds at the instant t, and whether
// daylight saving is in force then.
bool OffsetAt(time_t t, long& offset, bool& dst)
{
    struct tm lt;
    if (!localtime_r(&t, &lt)) return false;
    offset = lt.tm_gmtoff;
    dst = lt.tm_isdst > 0;
    return true;
}

void CopyName(const char* name, WCHAR* out)
{
    size_t i = 0;
    // At most 31 characters are copied, which leaves room for the NUL in the 32 of the name
    // fields. A null name gives an empty one.
    for (; name && name[i] && i < 31; ++i) out[i] = static_cast<unsigned char>(name[i]);
    out[i] = 0;
}

// The wall-clock time of an instant read with the given offset.
void WallClock(time_t t, long offset, LPSYSTEMTIME st)
{
    // Shifting the instant and reading it as UTC gives the wall clock for whatever offset is
    // passed, even one that is not in force at t. The transition dates need exactly that.
    time_t shifted = t + offset;
    struct tm g;
    gmtime_r(&shifted, &g);
    FillFromTm(g, 0, st);
}

// First second in (lo, hi] whose daylight flag differs from that at lo.
time_t FindTransition(time_t lo, time_t hi)
{
    long off = 0;
    bool startDst = false;
    OffsetAt(lo, off, startDst);
    // The flag at lo equals the starting one throughout, and the caller must pass a hi where it
    // differs. A month of 31 days is 2678400 seconds and takes at most 22 halvings.
    while (hi - lo > 1) {
        time_t mid = lo + (hi - lo) / 2;
        bool dst = startDst;
        OffsetAt(mid, off, dst);
        if (dst == startDst)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME st)
{
    if (!st) return;
    time_t sec;
    WORD ms;
    Now(sec, ms);
    struct tm lt;
    localtime_r(&sec, &lt);
    FillFromTm(lt, ms, st);
}

void GetSystemTime(LPSYSTEMTIME st)
{
    if (!st) return;
    time_t sec;
    WORD ms;
    Now(sec, ms);
    struct tm g;
    gmtime_r(&sec, &g);
    FillFromTm(g, ms, st);
}

void GetSystemTimeAsFileTime(LPFILETIME ft)
{
    if (!ft) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // At the start of 1970 the seconds come to 134774 * 86400 = 11644473600, which is
    // 116444736000000000 ticks.
    int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + kEpochDays1601 * 86400) * kTicksPerSecond + ts.tv_nsec / 100;
    FromTicks(static_cast<uint64_t>(ticks), ft);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft)
{
    if (!st || !ft) return FALSE;
    // The month is checked before the day because DaysInMonth is called with it. A leap second,
    // 60, is refused. The upper year limit keeps the ticks below 2^63, which is reached during
    // 30828.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > wincal::DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999)
        return FALSE;
    int64_t days = wincal::DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kEpochDays1601;
    int64_t ticks = days * kTicksPerDay +
                    (st->wHour * 3600 + st->wMinute * 60 + st->wSecond) * kTicksPerSecond +
                    static_cast<int64_t>(st->wMilliseconds) * 10000;
    FromTicks(static_cast<uint64_t>(ticks), ft);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st)
{
    if (!ft || !st) return FALSE;
    if (ft->dwHighDateTime & 0x80000000u) return FALSE;
    int64_t ticks = ToTicks(ft);
    int64_t days = ticks / kTicksPerDay;
    int64_t rest = ticks % kTicksPerDay;
    int64_t y;
    int m, d;
    wincal::CivilFromDays(days - kEpochDays1601, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>(wincal::DayOfWeek(days - kEpochDays1601));
    int64_t secs = rest / kTicksPerSecond;
    st->wHour = static_cast<WORD>(secs / 3600);
    st->wMinute = static_cast<WORD>(secs / 60 % 60);
    st->wSecond = static_cast<WORD>(secs % 60);
    // Whatever is below a millisecond is dropped, so a trip through SYSTEMTIME and back can lose
    // up to 9999 ticks.
    st->wMilliseconds = static_cast<WORD>(rest % kTicksPerSecond / 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local)
{
    if (!utc || !local) return FALSE;
    int64_t ticks = ToTicks(utc);
    if (ticks < 0) return FALSE;
    time_t t = static_cast<time_t>(ticks / kTicksPerSecond - kEpochDays1601 * 86400);
    long offset;
    bool dst;
    if (!OffsetAt(t, offset, dst)) return FALSE;
    int64_t result = ticks + static_cast<int64_t>(offset) * kTicksPerSecond;
    if (result < 0) return FALSE;
    FromTicks(static_cast<uint64_t>(result), local);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc)
{
    if (!local || !utc) return FALSE;
    int64_t ticks = ToTicks(local);
    if (ticks < 0) return FALSE;
    // The local clock reading, counted as if it were UTC. gmtime_r only splits it into fields,
    // which mktime then reads as local time.
    int64_t wall = ticks / kTicksPerSecond - kEpochDays1601 * 86400;
    time_t wallT = static_cast<time_t>(wall);
    struct tm fields;
    if (!gmtime_r(&wallT, &fields)) return FALSE;
    // Leaves it to mktime to decide whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    time_t instant = mktime(&fields);
    if (instant == static_cast<time_t>(-1)) {
        // -1 is also the valid answer for 1969-12-31 23:59:59 UTC.
        long offset;
        bool dst;
        // A real -1 must lead back to the wall time: one hour east of UTC, a wall value of 3599
        // less 3600 is -1. Anything else means that mktime failed.
        if (!OffsetAt(-1, offset, dst) || wall - offset != -1) return FALSE;
    }
    // Moving the ticks by the offset, instead of rebuilding them from the instant, keeps the part
    // below a second.
    int64_t shift = wall - static_cast<int64_t>(instant);
    int64_t result = ticks - shift * kTicksPerSecond;
    if (result < 0 || result > kMaxFileTime) return FALSE;
    FromTicks(static_cast<uint64_t>(result), utc);
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi)
{
    if (!tzi) return TIME_ZONE_ID_INVALID;
    std::memset(tzi, 0, sizeof *tzi);
    // Also sets tzname and timezone, which are read further down.
    tzset();

    time_t now = time(nullptr);
    struct tm lt;
    if (!localtime_r(&now, &lt)) return TIME_ZONE_ID_INVALID;
    const int64_t year = lt.tm_year + 1900;

    // The first of every month of this year and of the next January, at 00:00 UTC.
    time_t samples[13];
    long offsets[13];
    bool dsts[13];
    bool haveStd = false, haveDst = false;
    long stdOffset = lt.tm_gmtoff, dstOffset = lt.tm_gmtoff;
    for (int i = 0; i < 13; ++i) {
        // The thirteenth sample closes December, so that the twelve pairs of neighbours cover the
        // whole year.
        samples[i] = static_cast<time_t>(wincal::DaysFromCivil(year + i / 12, i % 12 + 1, 1) * 86400);
        if (!OffsetAt(samples[i], offsets[i], dsts[i])) return TIME_ZONE_ID_INVALID;
        if (!dsts[i] && !haveStd) {
            stdOffset = offsets[i];
            haveStd = true;
        }
        if (dsts[i] && !haveDst) {
            dstOffset = offsets[i];
            haveDst = true;
        }
    }
    // No sample was in standard time, so the C library's own value is used. It counts seconds west
    // of UTC, hence the sign.
    if (!haveStd) stdOffset = -timezone;

    // Seconds east become minutes west: UTC+8 has the offset 28800 and gives -480.
    tzi->Bias = static_cast<LONG>(-stdOffset / 60);
    tzi->StandardBias = 0;
    CopyName(tzname[0], tzi->StandardName);
    CopyName(tzname[1], tzi->DaylightName);
    // The transition dates and DaylightBias keep the zeros from the memset.
    if (!haveDst) return TIME_ZONE_ID_UNKNOWN;

    tzi->DaylightBias = static_cast<LONG>(-(dstOffset - stdOffset) / 60);
    for (int i = 0; i < 12; ++i) {
        if (dsts[i] == dsts[i + 1]) continue;
        // With offsets of 3600 and 7200 and changes at 01:00 UTC, daylight saving starts at 02:00
        // by the standard clock and ends at 03:00 by the daylight clock.
        time_t t = FindTransition(samples[i], samples[i + 1]);
        // A transition is given as the wall-clock time before it, in the regime it ends.
        if (dsts[i + 1])
            WallClock(t, stdOffset, &tzi->DaylightDate);
        else
            WallClock(t, dstOffset, &tzi->StandardDate);
    }
    return lt.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Compared unsigned, so a value with the top bit set sorts after those without it, where
    // ToTicks would make it negative.
    uint64_t x = (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    uint64_t y = (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    return x < y ? -1 : (x > y ? 1 : 0);
}
