/*
 * Converts between OLE dates and calendar fields and does arithmetic on them. SetDateTime checks
 * and encodes fields, while GetFields decodes them for the getters and Format. Sums, differences
 * and ordering first map dates onto a linear scale, because before day 0 the stored number does
 * not grow steadily with time. In sums and differences a null operand outranks an invalid one.
 */
#include "platform/mfc/COleDateTime.h"

#include <cmath>
#include <ctime>

#include "platform/mfc/CTime.h"
#include "platform/win/calendar.h"

namespace {

// Half a second as a fraction of a day, used to round to whole seconds.
constexpr double kHalfSecond = 1.0 / (2.0 * 86400.0);

int64_t Day0() { return wincal::DaysFromCivil(1899, 12, 30); }

// DATE values before day 0 count their fraction away from it; these map them
// onto a linear scale and back so that spans can be added.
double DoubleFromDate(DATE dt)
{
    if (dt >= 0) return dt;
    double whole = std::ceil(dt);
    // -1.25 is 06:00 on 1899-12-29: the whole part is -1, and -1 + 0.25 gives -0.75, three
    // quarters of a day before day 0.
    return whole - (dt - whole);
}

DATE DateFromDouble(double d)
{
    if (d >= 0) return d;
    double whole = std::floor(d);
    // The way back: -0.75 has the floor -1 and a time of day of 0.25, which gives -1.25.
    return whole + (whole - d);
}

}  // namespace

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(static_cast<int64_t>(time(nullptr))); }

COleDateTime::COleDateTime(int64_t time) : m_dt(0), m_status(valid)
{
    SYSTEMTIME st;
    if (CTime(time).GetAsSystemTime(st))
        *this = COleDateTime(st);
    else
        m_status = invalid;
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) : m_dt(0), m_status(valid)
{
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& ft) : m_dt(0), m_status(valid)
{
    FILETIME local;
    SYSTEMTIME st;
    // The file time is made local before it is split into fields; its milliseconds are dropped, as
    // SetDateTime takes whole seconds.
    if (FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st))
        SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    else
        m_status = invalid;
}

void COleDateTime::CheckRange()
{
    // The margin of one day admits times on the first and last dates, such as 2958465.75. Negating
    // the in-range test makes a NaN invalid too.
    if (!(m_dt > kMinDate - 1.0 && m_dt < kMaxDate + 1.0)) m_status = invalid;
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int min, int sec)
{
    // The month is checked before DaysInMonth is called with it, so the order of these tests
    // matters.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > wincal::DaysInMonth(year, month) || hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 ||
        sec > 59) {
        m_status = invalid;
        return m_status;
    }
    double days = static_cast<double>(wincal::DaysFromCivil(year, month, day) - Day0());
    double time = (hour * 3600 + min * 60 + sec) / 86400.0;
    // Before day 0 the time is subtracted: 06:00 on 1899-12-29 has days -1 and time 0.25 and is
    // stored as -1.25.
    m_dt = days >= 0 ? days + time : days - time;
    m_status = valid;
    return m_status;
}

bool COleDateTime::GetFields(struct tm& t) const
{
    // The range is tested again because m_dt is public and SetStatus can mark any value valid.
    if (m_status != valid || !(m_dt > kMinDate - 1.0 && m_dt < kMaxDate + 1.0)) return false;
    // Most times are not exact in binary, and one stored slightly low would otherwise lose a
    // second when truncated. The half second goes away from zero because the time of day grows
    // that way on both sides.
    double d = m_dt + (m_dt > 0 ? kHalfSecond : -kHalfSecond);
    int64_t days = static_cast<int64_t>(d);  // toward zero: the fraction belongs to this day
    double magnitude = std::fabs(d);
    long secs = static_cast<long>((magnitude - std::floor(magnitude)) * 86400.0);
    // Keeps the hour at 23 or less should the product round up to a full day.
    if (secs >= 86400) secs = 86399;
    int64_t y;
    int m, dd;
    int64_t civil = days + Day0();
    wincal::CivilFromDays(civil, y, m, dd);
    t = {};
    t.tm_year = static_cast<int>(y - 1900);
    t.tm_mon = m - 1;
    t.tm_mday = dd;
    t.tm_hour = static_cast<int>(secs / 3600);
    t.tm_min = static_cast<int>(secs / 60 % 60);
    t.tm_sec = static_cast<int>(secs % 60);
    t.tm_wday = wincal::DayOfWeek(civil);
    t.tm_yday = static_cast<int>(civil - wincal::DaysFromCivil(y, 1, 1));
    // Negative tells the C library that daylight saving is unknown.
    t.tm_isdst = -1;
    return true;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!GetFields(t)) return false;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    // GetFields has already rounded to whole seconds.
    st.wMilliseconds = 0;
    return true;
}

int COleDateTime::GetYear() const
{
    struct tm t;
    return GetFields(t) ? t.tm_year + 1900 : -1;
}

int COleDateTime::GetMonth() const
{
    struct tm t;
    return GetFields(t) ? t.tm_mon + 1 : -1;
}

int COleDateTime::GetDay() const
{
    struct tm t;
    return GetFields(t) ? t.tm_mday : -1;
}

int COleDateTime::GetHour() const
{
    struct tm t;
    return GetFields(t) ? t.tm_hour : -1;
}

int COleDateTime::GetMinute() const
{
    struct tm t;
    return GetFields(t) ? t.tm_min : -1;
}

int COleDateTime::GetSecond() const
{
    struct tm t;
    return GetFields(t) ? t.tm_sec : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    struct tm t;
    return GetFields(t) ? t.tm_wday + 1 : -1;
}

int COleDateTime::GetDayOfYear() const
{
    struct tm t;
    // tm_yday counts from 0, so January 1 becomes 1.
    return GetFields(t) ? t.tm_yday + 1 : -1;
}

CString COleDateTime::Format(const char* format) const
{
    // Null is tested first, since GetFields fails for it too and would lead to the invalid text.
    if (m_status == null) return CString();
    struct tm t;
    if (!GetFields(t)) return CString("Invalid DateTime");
    return FormatTm(format, t);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime r;
    if (m_status == null || span.GetStatus() == COleDateTimeSpan::null) {
        r.m_status = null;
        return r;
    }
    if (m_status == invalid || span.GetStatus() == COleDateTimeSpan::invalid) {
        r.m_status = invalid;
        return r;
    }
    // Half a day after -1.25 is -0.75 + 0.5 = -0.25 on the linear scale, stored as -1.75, or 18:00
    // the same day. The constructor checks the range, so a sum outside it comes back invalid.
    return COleDateTime(DateFromDouble(DoubleFromDate(m_dt) + static_cast<double>(span)));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + -span; }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const
{
    COleDateTimeSpan r;
    if (m_status == null || date.m_status == null) {
        r.SetStatus(COleDateTimeSpan::null);
        return r;
    }
    if (m_status == invalid || date.m_status == invalid) {
        r.SetStatus(COleDateTimeSpan::invalid);
        return r;
    }
    // From -1.25 to 0.25 is one day, 0.25 - (-0.75); subtracting the stored numbers would give
    // 1.5.
    return COleDateTimeSpan(DoubleFromDate(m_dt) - DoubleFromDate(date.m_dt));
}

bool COleDateTime::operator<(const COleDateTime& d) const
{
    // The stored numbers would order times within an early day backwards: -1.75 is later than
    // -1.25. The status takes no part here, unlike in operator==.
    return DoubleFromDate(m_dt) < DoubleFromDate(d.m_dt);
}
