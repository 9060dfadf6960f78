// Brushes (HBRUSH): what fills paint with. Patterns are aligned to the device, so a brush
// gives the pixel it paints at a device point.
#pragma once

#include "platform/gdi/gdiobj.h"

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
typedef LOGBRUSH* LPLOGBRUSH;

HBRUSH CreateSolidBrush(COLORREF color);
// Solid and null brushes.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

namespace gdi {

class Brush : public Object {
public:
    explicit Brush(const LOGBRUSH& log) : Object(OBJ_BRUSH), log_(log) {}

    const LOGBRUSH& Log() const { return log_; }
    bool IsNull() const { return log_.lbStyle == BS_NULL; }
    // True when every pixel is SolidPixel().
    bool IsSolid() const { return log_.lbStyle == BS_SOLID; }
    uint32_t SolidPixel() const { return ColorToPixel(log_.lbColor); }
    // The pixel painted at device point (x, y).
    uint32_t PixelAt(int x, int y) const { return SolidPixel(); }

    int Describe(int size, void* buffer) const override;

private:
    LOGBRUSH log_;
};

HBRUSH StockBrush(int index);
// The stock brush of a system colour (index checked by the caller).
HBRUSH SysColorBrush(int index);
// The brush behind a handle, including the system colour handles 1..31; null if none.
Brush* BrushOf(HBRUSH brush);

}  // namespace gdi
