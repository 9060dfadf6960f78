// CTimeSpan: a signed count of seconds, the difference of two CTime values.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

// Holds one signed number of seconds and derives every other figure from it. The totals divide
// with truncation toward zero, and the hours, minutes and seconds parts subtract the next larger
// unit's total, so the parts of a negative span are negative too.
class CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(int64_t seconds) : m_timeSpan(seconds) {}
    // The parts need not be in range and may be negative: 0 days, 25 hours gives 90000 seconds,
    // read back as 1 day and 1 hour. The 64-bit 24 widens the whole sum, since 30000 days are
    // already 2592000000 seconds, more than a 32-bit LONG holds.
    CTimeSpan(LONG days, int hours, int mins, int secs)
        : m_timeSpan(secs + 60 * (mins + 60 * (hours + static_cast<int64_t>(24) * days)))
    {
    }

    int64_t GetDays() const { return m_timeSpan / (24 * 3600); }
    int64_t GetTotalHours() const { return m_timeSpan / 3600; }
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    int64_t GetTotalMinutes() const { return m_timeSpan / 60; }
    // For -3661 seconds this is -61 total minutes less -1 hour * 60, which gives -1.
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    int64_t GetTotalSeconds() const { return m_timeSpan; }
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    int64_t GetTimeSpan() const { return m_timeSpan; }

    CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_timeSpan + s.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_timeSpan - s.m_timeSpan); }
    CTimeSpan operator-() const { return CTimeSpan(-m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan s)
    {
        m_timeSpan += s.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan s)
    {
        m_timeSpan -= s.m_timeSpan;
        return *this;
    }
    bool operator==(CTimeSpan s) const { return m_timeSpan == s.m_timeSpan; }
    bool operator!=(CTimeSpan s) const { return m_timeSpan != s.m_timeSpan; }
    bool operator<(CTimeSpan s) const { return m_timeSpan < s.m_timeSpan; }
    bool operator>(CTimeSpan s) const { return m_timeSpan > s.m_timeSpan; }
    bool operator<=(CTimeSpan s) const { return m_timeSpan <= s.m_timeSpan; }
    bool operator>=(CTimeSpan s) const { return m_timeSpan >= s.m_timeSpan; }

private:
    int64_t m_timeSpan;
};
