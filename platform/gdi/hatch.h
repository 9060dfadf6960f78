// Hatch patterns: 8 by 8 one-bit tiles, laid on the device's pixel grid from the brush
// origin. Styles are numbered as GDI+ numbers them; the first six are GDI's HS_ styles.
#pragma once

#include <cstdint>

namespace gdi {

// Fills rows (8 bytes, top row first, bit 7 the leftmost pixel) with the tile of a style;
// false for a style that has no tile here.
bool HatchTile(int style, uint8_t rows[8]);

inline bool HatchBit(const uint8_t rows[8], int x, int y) { return (rows[y & 7] >> (7 - (x & 7))) & 1; }

}  // namespace gdi
