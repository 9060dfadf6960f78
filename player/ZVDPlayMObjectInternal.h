// Number helpers of the play-model base: the one rule by which numbers from work files and
// scripts become coordinates, sizes and counts. Conversions truncate (or round with
// floor(v + 0.5)) and saturate at the int range, NaN giving 0; sums are made in 64 bits and
// saturated back. The expression engine keeps its own conversions.
#pragma once

#include <cmath>

#include "platform/win/types.h"

namespace playm {

// Truncation towards zero, saturated at the int range; NaN gives 0.
inline long long Trunc(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<long long>(v);
}

// floor(v + 0.5), saturated like Trunc.
inline long long Round(double v) { return Trunc(std::floor(v + 0.5)); }

// The value held to [-limit, limit].
inline LONG Clamp(long long v, long long limit)
{
    if (v > limit) return static_cast<LONG>(limit);
    if (v < -limit) return static_cast<LONG>(-limit);
    return static_cast<LONG>(v);
}

inline LONG Saturate(long long v)
{
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// A number as an int coordinate, size or count.
inline LONG ToInt(double v) { return Saturate(Trunc(v)); }

// base + floor(offset + 0.5), saturated; an offset of any size saturates the sum (one
// beyond 2^32 reaches past the int range from every base), NaN adds nothing.
inline LONG AddRounded(long long base, double offset)
{
    if (std::isnan(offset)) return Saturate(base);
    if (offset >= 4294967296.0) return 2147483647;
    if (offset <= -4294967296.0) return -2147483647 - 1;
    return Saturate(base + static_cast<long long>(std::floor(offset + 0.5)));
}

inline long long Width(const RECT& rc) { return static_cast<long long>(rc.right) - rc.left; }
inline long long Height(const RECT& rc) { return static_cast<long long>(rc.bottom) - rc.top; }

// The integer centre ((left + right) / 2, (top + bottom) / 2).
inline POINT Centre(const RECT& rc)
{
    return POINT{static_cast<LONG>((static_cast<long long>(rc.left) + rc.right) / 2),
                 static_cast<LONG>((static_cast<long long>(rc.top) + rc.bottom) / 2)};
}

// The rectangle moved by (dx, dy), each edge held to the int range.
inline void Offset(RECT& rc, long long dx, long long dy)
{
    rc.left = Saturate(rc.left + dx);
    rc.right = Saturate(rc.right + dx);
    rc.top = Saturate(rc.top + dy);
    rc.bottom = Saturate(rc.bottom + dy);
}

}  // namespace playm
