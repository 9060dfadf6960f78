#include "platform/gdi/fill.h"

#include <algorithm>

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"

namespace gdi {

void FillDeviceRect(DeviceContext& dc, const QRect& rect, const Brush& brush)
{
    Surface* s = dc.Target();
    if (!s || brush.IsNull() || rect.isEmpty()) return;
    const QRegion area = dc.Clip().intersected(rect);
    const bool solid = brush.IsSolid();
    const uint32_t pixel = brush.SolidPixel();
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t* line = s->Line(y);
            if (solid) {
                std::fill(line + r.left(), line + r.left() + r.width(), pixel);
            } else {
                for (int x = r.left(); x <= r.right(); ++x) line[x] = brush.PixelAt(x, y);
            }
        }
    }
}

}  // namespace gdi

namespace {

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
    gdi::FillDeviceRect(*d, QRect(r.left(), r.top(), w, 1), *b);
    gdi::FillDeviceRect(*d, QRect(r.left(), r.top() + h - 1, w, 1), *b);
    gdi::FillDeviceRect(*d, QRect(r.left(), r.top(), 1, h), *b);
    gdi::FillDeviceRect(*d, QRect(r.left() + w - 1, r.top(), 1, h), *b);
    return 1;
}
