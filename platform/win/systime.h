// Calendar time of the Windows API: SYSTEMTIME, FILETIME and the conversions
// between UTC, local time and the C library's time zone (TZ is honoured).
#pragma once

#include "platform/win/types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;

// Biases are minutes: UTC = local time + bias.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);

// Fails for a field out of range (years 1601..30827); wDayOfWeek is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
// Fails for values at or above 0x8000000000000000.
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);

// UTC <-> local time with the offset in force at that instant.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);

// The zone of the C library (calls tzset, so a changed TZ takes effect). The
// transition dates, when the zone has daylight saving, are those of the
// current year. Returns TIME_ZONE_ID_UNKNOWN for a zone without daylight
// saving, else STANDARD or DAYLIGHT for the current moment.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi);

// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
