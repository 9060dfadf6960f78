/*
 * Builds brushes and works out, pixel by pixel, what they paint. The creation calls check their
 * input, wrap a LOGBRUSH in a Brush and register it for a handle; BrushOf leads from a handle back
 * to the object. ColorsOf takes a snapshot of the context's colours and origin for PixelAt, so the
 * brush itself holds no context state. Stock and system colour brushes are built on first use and
 * kept in static tables.
 */
#include "platform/gdi/brush.h"

#include <cstring>
#include <mutex>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/hatch.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/syscolor.h"

namespace gdi {

Brush::Brush(const LOGBRUSH& log, std::shared_ptr<Surface> pattern, bool monochrome)
    : Object(OBJ_BRUSH), log_(log), pattern_(std::move(pattern)), monochrome_(monochrome)
{
}

BrushColors ColorsOf(const DeviceContext& dc)
{
    const DeviceContext::State& s = dc.Current();
    return BrushColors{s.textColor, s.bkColor, s.bkMode == OPAQUE, s.brushOrg};
}

// Writes *pixel only when it returns true, so a caller must test the result before using it.
bool Brush::PixelAt(int x, int y, const BrushColors& colors, uint32_t* pixel) const
{
    switch (log_.lbStyle) {
    case BS_SOLID: *pixel = SolidPixel(); return true;
    case BS_HATCHED: {
        uint8_t rows[8];
        if (!HatchTile(static_cast<int>(log_.lbHatch), rows)) return false;
        if (HatchBit(rows, x - colors.origin.x, y - colors.origin.y)) {
            *pixel = SolidPixel();
            return true;
        }
        if (!colors.opaque) return false;
        *pixel = ColorToPixel(colors.background);
        return true;
    }
    case BS_PATTERN: {
        if (!pattern_) return false;
        const int w = pattern_->Width(), h = pattern_->Height();
        // C++ remainders keep the sign of the dividend, so w is added and the remainder taken
        // again for points left of or above the origin. With w = 8 and x - origin.x = -3: -3 % 8 =
        // -3, plus 8 is 5, so column 5 is used.
        const int px = ((x - colors.origin.x) % w + w) % w, py = ((y - colors.origin.y) % h + h) % h;
        const uint32_t v = pattern_->Line(py)[px];
        // The mask drops the alpha byte: 0xFF000000 still counts as black and takes the text
        // colour.
        if (monochrome_) {
            *pixel = ColorToPixel((v & 0xFFFFFF) ? colors.background : colors.text);
        } else {
            *pixel = v | 0xFF000000u;
        }
        return true;
    }
    // Null brushes end up here and paint nothing.
    default: return false;
    }
}

// A null buffer asks for the size needed; a buffer that is too small gets 0 and is left untouched.
int Brush::Describe(int size, void* buffer) const
{
    if (!buffer) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    std::memcpy(buffer, &log_, sizeof log_);
    return sizeof(LOGBRUSH);
}

namespace {

HBRUSH MakeStock(UINT style, COLORREF color)
{
    Brush* b = new Brush(LOGBRUSH{style, color, 0});
    b->MarkStock();
    return static_cast<HBRUSH>(Register(b));
}

}  // namespace

HBRUSH StockBrush(int index)
{
    // The position in this table is the stock index, WHITE_BRUSH first and NULL_BRUSH last, so the
    // order must not change.
    static const HBRUSH brushes[] = {
        MakeStock(BS_SOLID, RGB(255, 255, 255)), MakeStock(BS_SOLID, RGB(192, 192, 192)),
        MakeStock(BS_SOLID, RGB(128, 128, 128)), MakeStock(BS_SOLID, RGB(64, 64, 64)),
        MakeStock(BS_SOLID, RGB(0, 0, 0)),       MakeStock(BS_NULL, 0),
    };
    if (index < WHITE_BRUSH || index > NULL_BRUSH) return nullptr;
    return brushes[index];
}

HBRUSH SysColorBrush(int index)
{
    static HBRUSH brushes[kSysColorCount];
    static std::once_flag once;
    // The colours are read once, on the first call; call_once keeps threads that arrive together
    // from filling the table twice.
    std::call_once(once, [] {
        for (int i = 0; i < kSysColorCount; ++i) brushes[i] = MakeStock(BS_SOLID, GetSysColor(i));
    });
    return brushes[index];
}

Brush* BrushOf(HBRUSH brush)
{
    // System colour handles are the colour index plus one, which leaves 0 free for "no brush":
    // handle 6 gives SysColorBrush(5). Other values, 26 among them, are looked up as ordinary
    // handles.
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= static_cast<uintptr_t>(kSysColorCount) && value != 26)
        return LookupAs<Brush>(SysColorBrush(static_cast<int>(value - 1)), OBJ_BRUSH);
    return LookupAs<Brush>(brush, OBJ_BRUSH);
}

}  // namespace gdi

HBRUSH CreateSolidBrush(COLORREF color)
{
    return static_cast<HBRUSH>(gdi::Register(new gdi::Brush(LOGBRUSH{BS_SOLID, color, 0})));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    return static_cast<HBRUSH>(gdi::Register(new gdi::Brush(LOGBRUSH{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)})));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    gdi::Bitmap* b = gdi::LookupAs<gdi::Bitmap>(bitmap, OBJ_BITMAP);
    if (!b || !b->SurfaceRef()) return nullptr;
    const gdi::Surface& from = *b->SurfaceRef();
    std::shared_ptr<gdi::Surface> copy = gdi::Surface::Create(from.Width(), from.Height(), false);
    if (!copy) return nullptr;
    // The brush gets its own pixels, so later drawing into the bitmap does not change it. Each row
    // is Width() * 4 bytes, for example 32 bytes for a bitmap 8 pixels wide.
    for (int y = 0; y < from.Height(); ++y) std::memcpy(copy->Line(y), from.Line(y), static_cast<size_t>(from.Width()) * 4);
    const LOGBRUSH log{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    return static_cast<HBRUSH>(gdi::Register(new gdi::Brush(log, std::move(copy), b->Monochrome())));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush) return nullptr;
    // Hatched and pattern brushes go through their own creation calls, which bring the hatch range
    // check and the pixel copy with them; a Brush built straight from the LOGBRUSH would have no
    // pattern surface.
    switch (brush->lbStyle) {
    case BS_SOLID:
    case BS_NULL: return static_cast<HBRUSH>(gdi::Register(new gdi::Brush(*brush)));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
    }
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = d->Current().brushOrg;
    // Kept in device coordinates: the viewport origin is not added, so moving the viewport does
    // not shift the pattern.
    d->Current().brushOrg = POINT{x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC dc, LPPOINT origin)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d || !origin) return FALSE;
    *origin = d->Current().brushOrg;
    return TRUE;
}
