// Number helpers of the play-model base: values from scripts and files become coordinates
// held to the int range instead of overflowing.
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

inline LONG Saturate(long long v)
{
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<LONG>(v);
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
