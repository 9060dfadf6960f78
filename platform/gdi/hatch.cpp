/*
 * Computes 8 by 8 one-bit tiles from formulas rather than stored bitmaps. HatchTile first asks
 * HasTile whether the style is drawn here, then decides each pixel either by an ordered-dither
 * threshold (styles 6 to 17) or by the rule Bit has for the style. The set of styles is therefore
 * written down twice, in HasTile and in Bit, and the two must agree.
 */
#include "platform/gdi/hatch.h"

#include <cmath>

namespace gdi {

namespace {

// Ordered-dither thresholds: the percentage patterns set the pixels whose threshold is
// below their share of 64, which spreads them evenly over the tile.
const uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// The built-in remainder keeps the sign of a, and x - y goes down to -7. At x = 0, y = 1, style 22
// needs -1 to become 7, which is not below 3; a plain -1 would set the pixel.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// Styles 6 to 17: 5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80 and 90 percent.
int PercentThreshold(int style)
{
    static const int percent[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    // 5 percent gives 3.2, rounded to 3, so the pixels with thresholds 0, 1 and 2 are set; 50
    // percent gives 32, exactly half the tile.
    return static_cast<int>(std::lround(percent[style - 6] * 64 / 100.0));
}

bool Bit(int style, int x, int y)
{
    switch (style) {
    case 0: return y == 0;
    case 1: return x == 0;
    case 2: return x == y;
    case 3: return x == 7 - y;
    case 4: return x == 0 || y == 0;
    case 5: return x == y || x == 7 - y;
    case 18: return Mod(x - y, 4) == 0;
    case 19: return Mod(x + y, 4) == 3;
    case 20: return Mod(x - y, 4) < 2;
    case 21: return Mod(x + y, 4) >= 2;
    case 22: return Mod(x - y, 8) < 3;
    case 23: return Mod(x + y, 8) >= 5;
    case 24: return x % 4 == 0;
    case 25: return y % 4 == 0;
    case 26: return x % 2 == 0;
    case 27: return y % 2 == 0;
    case 28: return x % 4 < 2;
    case 29: return y % 4 < 2;
    case 30: return y < 4 && Mod(x - y, 4) == 0;
    case 31: return y < 4 && Mod(x + y, 4) == 3;
    case 32: return (y == 0 && x < 4) || (y == 4 && x >= 4);
    case 33: return (x == 0 && y < 4) || (x == 4 && y >= 4);
    case 43: return (y == 0 && x % 2 == 0) || (x == 0 && y % 2 == 0);
    case 47: {
        // A ball with a light spot on its upper left.
        const double dx = x - 3.5, dy = y - 3.5, hx = x - 2.5, hy = y - 2.5;
        return dx * dx + dy * dy <= 11.0 && hx * hx + hy * hy > 1.0;
    }
    case 48: return x % 4 == 0 || y % 4 == 0;
    case 49: return (x + y) % 2 == 0;
    case 50: return (x / 4 + y / 4) % 2 == 0;
    // Both distances end in .5, so rows 0 and 7 reach at least 4 and stay empty. Row 1 sets x = 3
    // and 4, row 3 sets x = 1 to 6.
    case 52: return std::fabs(x - 3.5) + std::fabs(y - 3.5) <= 3.5;
    default: return false;
    }
}

bool HasTile(int style)
{
    return (style >= 0 && style <= 33) || style == 43 || (style >= 47 && style <= 50) || style == 52;
}

}  // namespace

bool HatchTile(int style, uint8_t rows[8])
{
    // Leaves rows untouched when it fails.
    if (!HasTile(style)) return false;
    for (int y = 0; y < 8; ++y) {
        uint8_t row = 0;
        for (int x = 0; x < 8; ++x) {
            const bool on = (style >= 6 && style <= 17) ? kBayer[y][x] < PercentThreshold(style) : Bit(style, x, y);
            if (on) row |= static_cast<uint8_t>(0x80 >> x);
        }
        rows[y] = row;
    }
    return true;
}

}  // namespace gdi
