// Character classes and number conversions of the engine, with the C run-time's rules in
// the C locale and a defined result for every double-to-integer conversion.
#pragma once

#include <cmath>
#include <cstdint>

namespace expr {

inline bool IsBlankChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetterChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAlnumChar(char c) { return IsDigitChar(c) || IsLetterChar(c); }
inline char ToUpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Truncation toward zero to 64 bits, of which the low 32 bits are kept. NaN and values
// outside the 64-bit range give the FPU's "integer indefinite" 0x8000000000000000, whose
// low 32 bits are 0.
inline int32_t FtoL32(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

// Rounding to the nearest 64-bit integer, halves to even; NaN and values outside the
// range give the "integer indefinite" INT64_MIN.
inline int64_t RoundToInt64(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(std::nearbyint(value));
}

// Small whole exponents of a positive base are computed by repeated squaring in extended
// precision and rounded once: within 1 ulp of pow, at a fraction of its cost.
constexpr int kMaxSquaredPower = 64;

inline double SquaringPower(double base, unsigned exponent)
{
    long double result = 1.0L;
    long double square = base;
    for (;;) {
        if (exponent & 1u) result *= square;
        exponent >>= 1;
        if (!exponent) break;
        square *= square;
    }
    return static_cast<double>(result);
}

// SquaringPower, with the steps of its loop for the commonest exponents written out.
inline double PositivePower(double base, unsigned exponent)
{
    long double square = base;
    if (exponent == 3) return static_cast<double>(square * (square * square));
    if (exponent == 4) {
        square *= square;
        return static_cast<double>(square * square);
    }
    return SquaringPower(base, exponent);
}

}  // namespace expr
