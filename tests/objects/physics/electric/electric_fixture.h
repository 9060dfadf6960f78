// Helpers of the circuit and magnet apparatus' tests.
#pragma once

#include <cstdint>

namespace electrictest {

// Any red tint over white: at least a fifth of the pixel is red.
inline bool Reddish(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r - g > 0x30 && r - b > 0x30;
}

}  // namespace electrictest
