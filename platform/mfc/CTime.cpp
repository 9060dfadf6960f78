/*
 * Converts between a 64-bit count of seconds since 1970 and calendar fields. The SYSTEMTIME and
 * FILETIME constructors end in the one that takes separate fields, which reads them as local time
 * and throws when the result is out of range. The field getters and Format go through GetLocalTm,
 * and FormatGmt through GetGmtTm. On the reading side a bad time gives a failure value instead of
 * an exception.
 */
#include "platform/mfc/CTime.h"

#include <locale.h>
#include <vector>

#include "platform/mfc/CAtlException.h"

namespace {

locale_t CLocale()
{
    // Created on the first call and kept for the life of the process, so callers must not free it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

CString FormatTm(const char* format, const struct tm& t)
{
    if (!format || !*format) return CString();
    std::vector<char> buf(256);
    for (;;) {
        // strftime_l returns 0 when the result does not fit, so the buffer grows from 256 by fours
        // to 65536 bytes before the loop gives up with an empty string.
        size_t n = strftime_l(buf.data(), buf.size(), format, &t, CLocale());
        if (n > 0) return CString(buf.data(), static_cast<int>(n));
        // Zero is also the length of an empty result; stop growing at some point.
        if (buf.size() >= 64 * 1024) return CString();
        buf.resize(buf.size() * 4);
    }
}

CTime CTime::GetCurrentTime() { return CTime(static_cast<int64_t>(time(nullptr))); }

CTime::CTime(int year, int month, int day, int hour, int min, int sec, int dst)
{
    struct tm atm = {};
    atm.tm_sec = sec;
    atm.tm_min = min;
    atm.tm_hour = hour;
    atm.tm_mday = day;
    // struct tm counts months from 0 and years from 1900: March 2024 is stored as 2 and 124.
    atm.tm_mon = month - 1;
    atm.tm_year = year - 1900;
    atm.tm_isdst = dst;
    // mktime takes local time and carries excess fields over, so 32 January becomes 1 February. A
    // negative dst lets it work out daylight saving itself.
    time_t t = mktime(&atm);
    // mktime's -1 is the error; the range is that of the 64-bit run-time (1970..3000).
    if (t < 0 || t > kMaxTime) AtlThrow(E_INVALIDARG);
    m_time = t;
}

CTime::CTime(const SYSTEMTIME& st, int dst) : m_time(0)
{
    // Years before 1900 leave the time at 0 without an error, while 1950 goes on to the main
    // constructor and throws.
    if (st.wYear < 1900) return;
    *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst);
}

CTime::CTime(const FILETIME& ft, int dst) : m_time(0)
{
    FILETIME local;
    SYSTEMTIME st;
    // The shift to local time comes first because the fields are later read as local.
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) AtlThrow(E_INVALIDARG);
    *this = CTime(st, dst);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    // The null returned here is what the getters turn into their failure values.
    if (!ptm || m_time < 0 || m_time > kMaxTime) return nullptr;
    time_t t = static_cast<time_t>(m_time);
    return gmtime_r(&t, ptm);
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (!ptm || m_time < 0 || m_time > kMaxTime) return nullptr;
    time_t t = static_cast<time_t>(m_time);
    return localtime_r(&t, ptm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    // On failure st is left untouched.
    if (!GetLocalTm(&t)) return false;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return true;
}

int CTime::GetYear() const
{
    struct tm t;
    // 0 can mark failure because years in range start near 1970.
    return GetLocalTm(&t) ? t.tm_year + 1900 : 0;
}

int CTime::GetMonth() const
{
    struct tm t;
    return GetLocalTm(&t) ? t.tm_mon + 1 : 0;
}

int CTime::GetDay() const
{
    struct tm t;
    return GetLocalTm(&t) ? t.tm_mday : 0;
}

int CTime::GetHour() const
{
    struct tm t;
    // Failure is -1 here, and for minutes and seconds, since 0 is a real value.
    return GetLocalTm(&t) ? t.tm_hour : -1;
}

int CTime::GetMinute() const
{
    struct tm t;
    return GetLocalTm(&t) ? t.tm_min : -1;
}

int CTime::GetSecond() const
{
    struct tm t;
    return GetLocalTm(&t) ? t.tm_sec : -1;
}

int CTime::GetDayOfWeek() const
{
    struct tm t;
    // Sunday is 1 and Saturday 7, which leaves 0 for failure; GetAsSystemTime stores the day
    // counted from 0.
    return GetLocalTm(&t) ? t.tm_wday + 1 : 0;
}

CString CTime::Format(const char* format) const
{
    struct tm t;
    if (!GetLocalTm(&t)) return CString();
    return FormatTm(format, t);
}

CString CTime::FormatGmt(const char* format) const
{
    struct tm t;
    if (!GetGmtTm(&t)) return CString();
    return FormatTm(format, t);
}
