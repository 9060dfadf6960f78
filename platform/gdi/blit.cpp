#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"

namespace gdi {

uint32_t Rop3(uint8_t index, uint32_t pattern, uint32_t source, uint32_t destination)
{
    switch (index) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xCC: return source;
    case 0x33: return ~source;
    case 0xF0: return pattern;
    case 0x55: return ~destination;
    case 0x5A: return pattern ^ destination;
    case 0x66: return source ^ destination;
    case 0x88: return source & destination;
    case 0xEE: return source | destination;
    default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(index & (1 << i))) continue;
        r |= ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) & ((i & 1) ? destination : ~destination);
    }
    return r;
}

}  // namespace gdi

namespace {

using gdi::DeviceContext;
using gdi::Surface;

// One row of a raster operation other than a plain copy. source may be null when the
// operation does not read it; x and y are the device position of out[0].
void RopRow(uint32_t* out, const uint32_t* source, int n, uint8_t index, const gdi::Brush* brush, int x, int y)
{
    const bool usesPattern = gdi::RopUsesPattern(index);
    for (int i = 0; i < n; ++i) {
        const uint32_t p = usesPattern && brush && !brush->IsNull() ? brush->PixelAt(x + i, y) : 0;
        const uint32_t s = source ? source[i] : 0;
        out[i] = (gdi::Rop3(index, p, s, out[i]) & 0x00FFFFFFu) | 0xFF000000u;
    }
}

// Rows of the source rectangle, copied when source and destination share memory so that
// overlapping moves read what was there before.
struct SourceRows {
    std::vector<uint32_t> copy;
    const Surface* surface = nullptr;
    QRect rect;

    const uint32_t* Row(int y) const
    {
        if (!copy.empty())
            return copy.data() + static_cast<size_t>(y - rect.top()) * rect.width();
        return surface->Line(y) + rect.left();
    }
};

SourceRows ReadSource(const Surface* src, const QRect& rect, bool shared)
{
    SourceRows rows;
    rows.surface = src;
    rows.rect = rect;
    if (shared) {
        rows.copy.resize(static_cast<size_t>(rect.width()) * rect.height());
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            std::memcpy(rows.copy.data() + static_cast<size_t>(y - rect.top()) * rect.width(),
                        src->Line(y) + rect.left(), static_cast<size_t>(rect.width()) * 4);
    }
    return rows;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    DeviceContext* d = gdi::DcOf(dst);
    if (!d) return FALSE;
    const uint8_t index = gdi::Rop3Index(rop);
    const bool usesSource = gdi::RopUsesSource(index);
    DeviceContext* s = usesSource ? gdi::DcOf(src) : nullptr;
    if (usesSource && !s) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;

    const QPoint to = d->ToDevice(x, y);
    const QPoint from = s ? s->ToDevice(srcX, srcY) : QPoint();
    d->Record("BitBlt", {to.x(), to.y(), width, height, from.x(), from.y(), static_cast<long>(rop)});
    Surface* target = d->Target();
    if (!target) return TRUE;

    QRect area(to, QSize(width, height));
    const Surface* source = s ? s->Target() : nullptr;
    if (usesSource) {
        if (!source) return TRUE;
        area &= source->Bounds().translated(to - from);
    }
    const QRegion region = d->Clip().intersected(area);
    if (region.isEmpty()) return TRUE;

    const QPoint shift = from - to;  // destination point + shift = source point
    SourceRows rows;
    if (source) rows = ReadSource(source, region.boundingRect().translated(shift), source == target);
    const gdi::Brush* brush = d->SelectedBrush();

    for (const QRect& r : region) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            uint32_t* out = target->Line(row) + r.left();
            const uint32_t* in = source ? rows.Row(row + shift.y()) + (r.left() + shift.x() - rows.rect.left()) : nullptr;
            if (index == 0xCC)
                std::memcpy(out, in, static_cast<size_t>(r.width()) * 4);
            else
                RopRow(out, in, r.width(), index, brush, r.left(), row);
        }
    }
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    const uint8_t index = gdi::Rop3Index(rop);
    if (!gdi::RopUsesSource(index)) return PatBlt(dst, x, y, width, height, rop);
    if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
        return BitBlt(dst, x, y, width, height, src, srcX, srcY, rop);

    DeviceContext* d = gdi::DcOf(dst);
    DeviceContext* s = gdi::DcOf(src);
    if (!d || !s) return FALSE;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;

    // Normalise both rectangles; mirroring is left when exactly one extent was negative.
    bool mirrorX = false, mirrorY = false;
    if (width < 0) { x += width; width = -width; mirrorX = !mirrorX; }
    if (height < 0) { y += height; height = -height; mirrorY = !mirrorY; }
    if (srcWidth < 0) { srcX += srcWidth; srcWidth = -srcWidth; mirrorX = !mirrorX; }
    if (srcHeight < 0) { srcY += srcHeight; srcHeight = -srcHeight; mirrorY = !mirrorY; }

    const QPoint to = d->ToDevice(x, y);
    const QPoint from = s->ToDevice(srcX, srcY);
    d->Record("StretchBlt", {to.x(), to.y(), width, height, from.x(), from.y(), srcWidth, srcHeight,
                             static_cast<long>(rop)});
    Surface* target = d->Target();
    const Surface* source = s->Target();
    if (!target || !source) return TRUE;
    const QRegion region = d->Clip().intersected(QRect(to, QSize(width, height)));
    if (region.isEmpty()) return TRUE;

    // Source point of each destination column and row (pixel centres mapped, nearest pixel),
    // -1 where it falls outside the source surface.
    auto mapAxis = [](int count, int srcStart, int srcCount, bool mirror, int limit) {
        std::vector<int> map(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            int k = static_cast<int>((2LL * i + 1) * srcCount / (2LL * count));
            if (mirror) k = srcCount - 1 - k;
            const int v = srcStart + k;
            map[static_cast<size_t>(i)] = v >= 0 && v < limit ? v : -1;
        }
        return map;
    };
    const std::vector<int> cols = mapAxis(width, from.x(), srcWidth, mirrorX, source->Width());
    const std::vector<int> rowsMap = mapAxis(height, from.y(), srcHeight, mirrorY, source->Height());

    // Read the whole source first when both share memory.
    std::vector<uint32_t> copy;
    if (source == target) {
        copy.resize(static_cast<size_t>(source->Width()) * source->Height());
        for (int row = 0; row < source->Height(); ++row)
            std::memcpy(copy.data() + static_cast<size_t>(row) * source->Width(), source->Line(row),
                        static_cast<size_t>(source->Width()) * 4);
    }
    auto sourceLine = [&](int row) -> const uint32_t* {
        return copy.empty() ? source->Line(row) : copy.data() + static_cast<size_t>(row) * source->Width();
    };

    const gdi::Brush* brush = d->SelectedBrush();
    const bool usesPattern = gdi::RopUsesPattern(index);
    for (const QRect& r : region) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const int sy = rowsMap[static_cast<size_t>(row - to.y())];
            if (sy < 0) continue;
            const uint32_t* in = sourceLine(sy);
            uint32_t* out = target->Line(row);
            for (int col = r.left(); col <= r.right(); ++col) {
                const int sx = cols[static_cast<size_t>(col - to.x())];
                if (sx < 0) continue;
                if (index == 0xCC) {
                    out[col] = in[sx];
                } else {
                    const uint32_t p = usesPattern && brush && !brush->IsNull() ? brush->PixelAt(col, row) : 0;
                    out[col] = (gdi::Rop3(index, p, in[sx], out[col]) & 0x00FFFFFFu) | 0xFF000000u;
                }
            }
        }
    }
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    const uint8_t index = gdi::Rop3Index(rop);
    if (gdi::RopUsesSource(index)) return FALSE;
    if (width < 0) { x += width; width = -width; }
    if (height < 0) { y += height; height = -height; }
    if (width == 0 || height == 0) return TRUE;
    const QPoint to = d->ToDevice(x, y);
    d->Record("PatBlt", {to.x(), to.y(), width, height, static_cast<long>(rop)});
    Surface* target = d->Target();
    if (!target) return TRUE;
    const gdi::Brush* brush = d->SelectedBrush();
    const QRegion region = d->Clip().intersected(QRect(to, QSize(width, height)));
    for (const QRect& r : region)
        for (int row = r.top(); row <= r.bottom(); ++row)
            RopRow(target->Line(row) + r.left(), nullptr, r.width(), index, brush, r.left(), row);
    return TRUE;
}
