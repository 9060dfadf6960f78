// CTime: an instant as seconds since 1970-01-01 00:00:00 UTC in a 64-bit count.
// Calendar fields and Format are local time; representable instants lie in
// 1970..3000 (UTC), and constructing from fields outside them throws CAtlException.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/mfc/CString.h"
#include "platform/mfc/CTimeSpan.h"
#include "platform/win/systime.h"

class CTime {
public:
    // 3000-12-31 23:59:59 UTC, the last instant with a calendar form.
    static constexpr int64_t kMaxTime = 32535215999LL;

    static CTime GetCurrentTime();

    CTime() : m_time(0) {}
    CTime(int64_t time) : m_time(time) {}
    // Local date and time; dst < 0 lets the C library decide daylight saving.
    CTime(int year, int month, int day, int hour, int min, int sec, int dst = -1);
    // A year before 1900 gives the time-stamp origin.
    CTime(const SYSTEMTIME& st, int dst = -1);
    // The file time's instant, through its local calendar form.
    CTime(const FILETIME& ft, int dst = -1);

    // Null when the instant has no calendar form.
    struct tm* GetGmtTm(struct tm* ptm) const;
    struct tm* GetLocalTm(struct tm* ptm) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday

    // strftime codes in the C locale; empty when the instant has no calendar form.
    CString Format(const char* format) const;
    CString FormatGmt(const char* format) const;

    CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime t) const { return m_time == t.m_time; }
    bool operator!=(CTime t) const { return m_time != t.m_time; }
    bool operator<(CTime t) const { return m_time < t.m_time; }
    bool operator>(CTime t) const { return m_time > t.m_time; }
    bool operator<=(CTime t) const { return m_time <= t.m_time; }
    bool operator>=(CTime t) const { return m_time >= t.m_time; }

private:
    int64_t m_time;
};

// strftime in the C locale into a CString (shared with COleDateTime).
CString FormatTm(const char* format, const struct tm& t);
