// Numbers in text by the classic C run-time's rules, always in the "C" locale whatever
// the process locale is: nothing reads or writes a decimal comma.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/win/types.h"

// Reads [blanks][sign]digits[.digits][exponent] or [blanks][sign].digits[exponent], the
// exponent being e, E, d or D, an optional sign and digits. Hexadecimal, "inf" and
// "nan" are not numbers here. *end (when given) is set after the last character used,
// or to s when there is no number (the result is then 0). Overflow gives +-HUGE_VAL and
// errno ERANGE. A null s reads as no number.
double CrtStrtod(const char* s, char** end);
double CrtAtof(const char* s);

// [blanks][sign]digits, stopping at the first non-digit. The value wraps modulo 2^32
// (2^64 for CrtAtoi64) instead of saturating, and no digits read as 0.
int CrtAtoi(const char* s);
LONG CrtAtol(const char* s);
__int64 CrtAtoi64(const char* s);

// printf formatting in the C locale, as the classic run-time does it:
// - argument sizes: %I64d, %I64u, %I64x take 64-bit values and %I32d 32-bit ones; %ld,
//   %lu, %lx take 32-bit values (LONG, DWORD); %lld stays 64-bit; %Id is pointer-sized;
//   %S, %ls and %C take WCHAR text, written as GBK.
// - floating point (%f, %e, %g): 17 significant digits are computed, then rounded half
//   up to the digits asked for (%.0f of 2.5 is "3"); further digits print as '0'
//   ("%.20f" of 0.1 is "0.10000000000000001000"); exponents have at least three digits
//   ("1e+003"). Infinities and NaNs print as "inf" and "nan".
// - %n stores nothing.
std::string CrtFormatV(const char* fmt, va_list args);
std::string CrtFormat(const char* fmt, ...);
// As vsnprintf (result: the full length the text needs), with the rules of CrtFormatV.
int CrtSnprintf(char* buffer, size_t size, const char* fmt, ...);
