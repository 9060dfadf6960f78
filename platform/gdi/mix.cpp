/*
 * Combines source pixels with the target surface. Spans are turned into a region and cut by the
 * clip, and each remaining pixel goes through Mixed, which applies the raster operation and
 * repairs the alpha byte. PaintPixels first turns loose points into spans and then takes the same
 * path. Each pixel must be visited once per call, because operations such as XOR undo themselves
 * when repeated.
 */
#include "platform/gdi/mix.h"

#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"

namespace gdi {

uint32_t Rop2(int rop2, uint32_t p, uint32_t d)
{
    // The code less one is a truth table indexed by (pen bit << 1) | destination bit.
    const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
    // R2_XORPEN is 7, so the table is 6, binary 0110: the terms ~p & d and p & ~d are joined,
    // which is p XOR d. R2_COPYPEN, 13, gives 1100, which is p alone.
    uint32_t r = 0;
    if (table & 1) r |= ~p & ~d;
    if (table & 2) r |= ~p & d;
    if (table & 4) r |= p & ~d;
    if (table & 8) r |= p & d;
    return r;
}

namespace {

// The parts of the spans the clip lets through, as rectangles.
QRegion Visible(const DeviceContext& dc, const std::vector<Span>& spans)
{
    return SpansRegion(spans).intersected(dc.Clip());
}

inline uint32_t Mixed(int rop2, uint32_t pixel, uint32_t dst, bool mono)
{
    // Rop2 works on all 32 bits, so alpha has to be set again: 0xFFFF0000 XOR 0xFFFFFFFF is
    // 0x0000FFFF, stored as 0xFF00FFFF.
    const uint32_t v = ((rop2 == R2_COPYPEN ? pixel : Rop2(rop2, pixel, dst)) & 0x00FFFFFFu) | 0xFF000000u;
    return mono ? MonochromePixel(v) : v;
}

}  // namespace

void PaintSpans(DeviceContext& dc, const std::vector<Span>& spans, uint32_t pixel)
{
    Surface* s = dc.Target();
    if (!s || spans.empty()) return;
    const int rop2 = dc.Current().rop2;
    const bool mono = dc.Monochrome();
    for (const QRect& r : Visible(dc, spans)) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // The row and column are not checked here; the clip must keep the rectangles within
            // the surface.
            uint32_t* line = s->Line(y);
            for (int x = r.left(); x <= r.right(); ++x) line[x] = Mixed(rop2, pixel, line[x], mono);
        }
    }
}

void PaintSpans(DeviceContext& dc, const std::vector<Span>& spans, const Brush& brush)
{
    Surface* s = dc.Target();
    if (!s || spans.empty() || brush.IsNull()) return;
    const int rop2 = dc.Current().rop2;
    const bool mono = dc.Monochrome();
    const BrushColors colors = ColorsOf(dc);
    for (const QRect& r : Visible(dc, spans)) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t* line = s->Line(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t p;
                // Where the brush gives no pixel the destination stays as it was, whatever the
                // raster operation.
                if (brush.PixelAt(x, y, colors, &p)) line[x] = Mixed(rop2, p, line[x], mono);
            }
        }
    }
}

void PaintPixels(DeviceContext& dc, std::vector<QPoint> pixels, uint32_t pixel)
{
    if (pixels.empty()) return;
    std::sort(pixels.begin(), pixels.end(), [](const QPoint& a, const QPoint& b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    // Sorting has put equal points side by side, so unique removes every repeat.
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    std::vector<Span> spans;
    for (const QPoint& p : pixels) {
        // In row 7 the pixels x = 3, 4 and 6 become the spans [3, 5) and [6, 7).
        if (!spans.empty() && spans.back().y == p.y() && spans.back().x1 == p.x())
            spans.back().x1 += 1;
        else
            spans.push_back(Span{p.y(), p.x(), p.x() + 1});
    }
    PaintSpans(dc, spans, pixel);
}

}  // namespace gdi
