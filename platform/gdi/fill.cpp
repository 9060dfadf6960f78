/*
 * Paints rectangles and regions onto a device context with a brush, or by inverting its pixels.
 * The handle functions resolve their handles, pass the call to Record and then paint, so a context
 * without a surface still reports it. Rectangles go through ToDevice, while regions are already in
 * device coordinates and are used unshifted. Brush fills end in FillDeviceRect, which overwrites
 * pixels whatever the drawing mode; PaintRgn uses PaintSpans instead, and InvertRgn edits the
 * surface itself.
 */
#include "platform/gdi/fill.h"

#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/mix.h"
#include "platform/gdi/regionobj.h"

namespace gdi {

void FillDeviceRect(DeviceContext& dc, const QRect& rect, const Brush& brush)
{
    Surface* s = dc.Target();
    if (!s || brush.IsNull() || rect.isEmpty()) return;
    // Clip() lies within the surface bounds, so after this intersection the raw writes through
    // Line(y) need no bounds checks.
    const QRegion area = dc.Clip().intersected(rect);
    const bool solid = brush.IsSolid();
    const bool mono = dc.Monochrome();
    const uint32_t pixel = mono ? MonochromePixel(brush.SolidPixel()) : brush.SolidPixel();
    const BrushColors colors = ColorsOf(dc);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t* line = s->Line(y);
            if (solid) {
                std::fill(line + r.left(), line + r.left() + r.width(), pixel);
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t p;
                // PixelAt may decline a pixel, which then keeps what the surface held.
                if (brush.PixelAt(x, y, colors, &p)) line[x] = mono ? MonochromePixel(p) : p;
            }
        }
    }
}

}  // namespace gdi

namespace {

// A recorder sees -1 for a null brush, as such a call is recorded although it paints nothing.
long ColorArg(const gdi::Brush& b) { return b.IsNull() ? -1L : static_cast<long>(b.Log().lbColor); }

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    gdi::Brush* b = gdi::BrushOf(brush);
    if (!d || !b || !rect) return 0;
    // Unlike the shape calls, FillRect does not reorder a reversed rectangle: it fills nothing.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    const QRect r = d->ToDevice(*rect);
    // QRect::right() is the last pixel inside, so the excluded edge is rebuilt from the width:
    // left 12 and width 3 cover 12..14 and record 15.
    d->Record("FillRect", {r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), ColorArg(*b)});
    gdi::FillDeviceRect(*d, r, *b);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    gdi::Brush* b = gdi::BrushOf(brush);
    if (!d || !b || !rect) return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    const QRect r = d->ToDevice(*rect);
    d->Record("FrameRect", {r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), ColorArg(*b)});
    const int w = r.width(), h = r.height();
    // The strips overlap at the corners, which does no harm because each fill overwrites with the
    // same brush pixels.
    gdi::FillDeviceRect(*d, QRect(r.left(), r.top(), w, 1), *b);
    gdi::FillDeviceRect(*d, QRect(r.left(), r.top() + h - 1, w, 1), *b);
    gdi::FillDeviceRect(*d, QRect(r.left(), r.top(), 1, h), *b);
    gdi::FillDeviceRect(*d, QRect(r.left() + w - 1, r.top(), 1, h), *b);
    return 1;
}

namespace {

// The spans of a region's pixels.
std::vector<gdi::Span> RegionSpans(const QRegion& rgn)
{
    std::vector<gdi::Span> spans;
    for (const QRect& r : rgn)
        for (int y = r.top(); y <= r.bottom(); ++y) spans.push_back(gdi::Span{y, r.left(), r.left() + r.width()});
    // Rectangles are expanded one at a time, so two side by side and two rows high yield rows 0,
    // 1, 0, 1; sorting brings each row's spans together, left to right.
    std::sort(spans.begin(), spans.end(), [](const gdi::Span& a, const gdi::Span& b) {
        return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
    });
    return spans;
}

}  // namespace

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    const QRegion* rgn = gdi::RegionOf(region);
    gdi::Brush* b = gdi::BrushOf(brush);
    if (!d || !rgn || !b) return FALSE;
    const QRect box = rgn->boundingRect();
    d->Record("FillRgn", {box.left(), box.top(), box.left() + box.width(), box.top() + box.height(), ColorArg(*b)});
    for (const QRect& r : *rgn) gdi::FillDeviceRect(*d, r, *b);
    return TRUE;
}

BOOL PaintRgn(HDC dc, HRGN region)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    const QRegion* rgn = gdi::RegionOf(region);
    if (!d || !rgn) return FALSE;
    const QRect box = rgn->boundingRect();
    d->Record("PaintRgn", {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()});
    // With no brush selected nothing is painted, yet the call succeeds.
    if (const gdi::Brush* b = d->SelectedBrush()) gdi::PaintSpans(*d, RegionSpans(*rgn), *b);
    return TRUE;
}

BOOL InvertRgn(HDC dc, HRGN region)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    const QRegion* rgn = gdi::RegionOf(region);
    if (!d || !rgn) return FALSE;
    const QRect box = rgn->boundingRect();
    d->Record("InvertRgn", {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()});
    gdi::Surface* s = d->Target();
    if (!s) return TRUE;
    for (const QRect& r : rgn->intersected(d->Clip()))
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t* line = s->Line(y);
            // Inverts the three colour bytes and sets alpha to 255: 0xFF102030 becomes 0xFFEFDFCF.
            for (int x = r.left(); x <= r.right(); ++x) line[x] = (~line[x] & 0x00FFFFFFu) | 0xFF000000u;
        }
    return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    const QRegion* rgn = gdi::RegionOf(region);
    gdi::Brush* b = gdi::BrushOf(brush);
    if (!d || !rgn || !b || width < 1 || height < 1) return FALSE;
    // The region minus itself shrunk: pixels within width (height) of an edge.
    QRegion inner = *rgn;
    // Each shift trims one side. A 10 by 10 region with width 2 and height 1 leaves x 2..7 and y
    // 1..8 in inner, so the frame keeps 100 - 48 = 52 pixels.
    inner &= rgn->translated(width, 0);
    inner &= rgn->translated(-width, 0);
    inner &= rgn->translated(0, height);
    inner &= rgn->translated(0, -height);
    const QRegion frame = rgn->subtracted(inner);
    const QRect box = rgn->boundingRect();
    d->Record("FrameRgn", {box.left(), box.top(), box.left() + box.width(), box.top() + box.height(), width, height});
    for (const QRect& r : frame) gdi::FillDeviceRect(*d, r, *b);
    return TRUE;
}
