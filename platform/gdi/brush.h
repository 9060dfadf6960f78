// Brushes (HBRUSH): what fills paint with. Patterns are aligned to the device, so a brush
// gives the pixel it paints at a device point.
#pragma once

#include <memory>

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
// Hatched brushes draw their lines in color; the gaps take the context's background colour
// in OPAQUE mode and are left alone in TRANSPARENT mode.
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A brush of a bitmap's pixels (copied), tiled from the brush origin. A monochrome bitmap
// paints its black pixels in the context's text colour and its white ones in the
// background colour.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Solid, null, hatched (lbHatch the HS_ style) and pattern (lbHatch the HBITMAP) brushes.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// The device point where brush patterns start (0, 0 by default).
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin);

namespace gdi {

class DeviceContext;
class Surface;

// What a brush's pixels depend on besides the brush: the context's colours, background
// mode and brush origin.
struct BrushColors {
    COLORREF text = 0;
    COLORREF background = 0xFFFFFF;
    bool opaque = true;
    POINT origin{0, 0};
};
BrushColors ColorsOf(const DeviceContext& dc);

class Brush : public Object {
public:
    explicit Brush(const LOGBRUSH& log) : Object(OBJ_BRUSH), log_(log) {}
    Brush(const LOGBRUSH& log, std::shared_ptr<Surface> pattern, bool monochrome);

    const LOGBRUSH& Log() const { return log_; }
    bool IsNull() const { return log_.lbStyle == BS_NULL; }
    // True when every pixel is SolidPixel().
    bool IsSolid() const { return log_.lbStyle == BS_SOLID; }
    uint32_t SolidPixel() const { return ColorToPixel(log_.lbColor); }
    // The pixel painted at device point (x, y); false where the brush leaves the pixel as
    // it is (the gaps of a hatch in TRANSPARENT mode).
    bool PixelAt(int x, int y, const BrushColors& colors, uint32_t* pixel) const;

    int Describe(int size, void* buffer) const override;

private:
    LOGBRUSH log_;
    std::shared_ptr<Surface> pattern_;
    bool monochrome_ = false;
};

HBRUSH StockBrush(int index);
// The stock brush of a system colour (index checked by the caller).
HBRUSH SysColorBrush(int index);
// The brush behind a handle, including the system colour handles 1..31; null if none.
Brush* BrushOf(HBRUSH brush);

}  // namespace gdi
