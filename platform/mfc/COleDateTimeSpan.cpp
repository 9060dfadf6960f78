/*
 * Builds, range-checks and combines day spans kept as a fractional double beside a status. Most
 * whole-unit readings go through RoundedSeconds, so a tiny binary error in the fraction cannot
 * cost a unit. The readings do not look at the status; callers check GetStatus first. Arithmetic
 * passes the status on and checks the range of the sum.
 */
#include "platform/mfc/COleDateTimeSpan.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kSpanHalfSecond = 1.0 / (2.0 * 86400.0);

// The span rounded to the nearest second, halves away from zero, in seconds.
int64_t RoundedSeconds(double span)
{
    return static_cast<int64_t>(std::llround(span * 86400.0));
}

}  // namespace

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int mins, int secs)
{
    // Fields need not be in clock range and may be negative: 1 day and 36 hours give 2.5.
    m_span = days + hours / 24.0 + mins / (24.0 * 60) + secs / (24.0 * 60 * 60);
    // Must come before CheckRange, which can set invalid but never restores valid.
    m_status = valid;
    CheckRange();
}

void COleDateTimeSpan::CheckRange()
{
    // The negated test also catches NaN, for which both comparisons are false.
    if (!(m_span >= -kMaxDays && m_span <= kMaxDays)) m_status = invalid;
}

double COleDateTimeSpan::GetTotalDays() const
{
    // The half second goes in the direction of the sign, because the cast truncates toward zero:
    // 0.999999 becomes about 1.0000048 and reads as 1.
    return static_cast<double>(static_cast<int64_t>(m_span + (m_span < 0 ? -kSpanHalfSecond : kSpanHalfSecond)));
}

double COleDateTimeSpan::GetTotalHours() const { return static_cast<double>(RoundedSeconds(m_span) / 3600); }

double COleDateTimeSpan::GetTotalMinutes() const { return static_cast<double>(RoundedSeconds(m_span) / 60); }

double COleDateTimeSpan::GetTotalSeconds() const { return static_cast<double>(RoundedSeconds(m_span)); }

LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(RoundedSeconds(m_span) / 86400); }

// Division and remainder truncate toward zero, so the parts share the span's sign: -1.5 days is
// -129600 s, or -36 h, giving -12 here and -1 from GetDays.
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(RoundedSeconds(m_span) / 3600 % 24); }

LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(RoundedSeconds(m_span) / 60 % 60); }

LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(RoundedSeconds(m_span) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& s) const
{
    COleDateTimeSpan r;
    // Null is tested before invalid, so null plus invalid is null.
    if (m_status == null || s.m_status == null) {
        r.m_status = null;
        return r;
    }
    if (m_status == invalid || s.m_status == invalid) {
        r.m_status = invalid;
        return r;
    }
    r.m_span = m_span + s.m_span;
    r.CheckRange();
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& s) const { return *this + -s; }

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan r(*this);
    // The limits are symmetric, so negation needs no new range check, and the copied status
    // stands.
    r.m_span = -m_span;
    return r;
}
