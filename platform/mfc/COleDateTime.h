// COleDateTime: a date and time as an OLE DATE (days since 1899-12-30, the
// fraction the time of day, counted away from day 0 for earlier dates) with a
// status. Dates from 100-01-01 to 9999-12-31 are representable.
#pragma once

#include <cstdint>

#include "platform/mfc/COleDateTimeSpan.h"
#include "platform/mfc/CString.h"
#include "platform/win/systime.h"

typedef double DATE;

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    static constexpr double kMinDate = -657434.0;  // 0100-01-01
    static constexpr double kMaxDate = 2958465.0;  // 9999-12-31

    // The current local date and time.
    static COleDateTime GetCurrentTime();

    COleDateTime() : m_dt(0), m_status(valid) {}
    COleDateTime(DATE dt) : m_dt(dt), m_status(valid) { CheckRange(); }
    // The local date and time of a time stamp (seconds since 1970, UTC).
    explicit COleDateTime(int64_t time);
    COleDateTime(const SYSTEMTIME& st);
    // The local date and time of a file time.
    COleDateTime(const FILETIME& ft);
    COleDateTime(int year, int month, int day, int hour, int min, int sec)
    {
        SetDateTime(year, month, day, hour, min, sec);
    }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    bool GetAsSystemTime(SYSTEMTIME& st) const;
    // -1 when the status is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    int GetDayOfYear() const;  // 1 = January 1

    // Fields out of range make the status invalid; the status is returned.
    int SetDateTime(int year, int month, int day, int hour, int min, int sec);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int min, int sec) { return SetDateTime(1899, 12, 30, hour, min, sec); }

    // strftime codes in the C locale; "Invalid DateTime" for an invalid value, empty for null.
    CString Format(const char* format) const;

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& date) const;

    bool operator==(const COleDateTime& d) const { return m_status == d.m_status && m_dt == d.m_dt; }
    bool operator!=(const COleDateTime& d) const { return !(*this == d); }
    bool operator<(const COleDateTime& d) const;
    bool operator>(const COleDateTime& d) const { return d < *this; }
    bool operator<=(const COleDateTime& d) const { return !(d < *this); }
    bool operator>=(const COleDateTime& d) const { return !(*this < d); }

    DATE m_dt;
    DateTimeStatus m_status;

private:
    void CheckRange();
    // Calendar fields of a valid date, rounded to the nearest second.
    bool GetFields(struct tm& t) const;
};
