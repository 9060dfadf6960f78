// Date-time text of the work file: the ISO 8601 forms the XML archive reads,
// their conversion into the platform's time types, and the local zone designator.
#pragma once

#include "platform/mfc/COleDateTime.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"
#include "platform/win/systime.h"

// YYYY[-MM[-DD[Thh[:mm[:ss[.fff][Z|+hh:mm|-hh:mm]]]]]]; a text may also end right
// after a separator. Missing fields stay at their presets (month and day 1, the
// rest 0, zone 'Z'); characters after a complete zone are ignored.
BOOL ParseISO8601(const char* text, int& year, int& month, int& day, int& hour, int& minute, int& second,
                  char& zoneSign, int& zoneHours, int& zoneMinutes);

// Each converter resets its target first and leaves it reset when the text does
// not parse. A date outside the time-stamp range (1970..3000) throws CAtlException
// from the first three.
// The system time is the text's date and time less its zone offset (its UTC fields
// for a text with an offset); the fields go through local time, as the file time's do.
BOOL ISO8601ToSystemTime(const char* text, SYSTEMTIME& st);
// The instant the text names: "Z" is UTC, an offset is taken off, a text without
// a designator is local time. (So a time written with the local zone suffix reads
// back as the same instant.)
BOOL ISO8601ToTime(const char* text, CTime& time);
BOOL ISO8601ToFileTime(const char* text, FILETIME& ft);
// The text's date and time less its zone offset. The reset value is the local
// date and time of the time-stamp origin; fields that form no date give the
// invalid status (and FALSE).
BOOL ISO8601ToOleDateTime(const char* text, COleDateTime& dt);

// Appends the designator of the standard bias ("+08:00", "-03:30", "Z"), or
// nothing when the platform knows no time zone.
void AppendTimeZoneSuffix(CString& suffix);
