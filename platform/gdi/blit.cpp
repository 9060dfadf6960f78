#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"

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
    case 0xAA: return destination;
    default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(index & (1 << i))) continue;
        r |= ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) & ((i & 1) ? destination : ~destination);
    }
    return r;
}

namespace {
bool g_blitFastPaths = true;
}  // namespace

void SetBlitFastPaths(bool on) { g_blitFastPaths = on; }

}  // namespace gdi

namespace {

using gdi::DeviceContext;
using gdi::Surface;

// How source pixels read between two contexts: monochrome sources paint in the
// destination's text and background colours, colour sources into monochrome turn white
// where they have the source's background colour.
struct Conversion {
    enum Kind { None, MonoToColour, ColourToMono } kind = None;
    uint32_t white = 0, black = 0;  // MonoToColour
    uint32_t key = 0;               // ColourToMono: the source background, colour bytes

    static Conversion Between(const DeviceContext& src, const DeviceContext& dst)
    {
        Conversion c;
        const bool sm = src.Monochrome(), dm = dst.Monochrome();
        if (sm && !dm) {
            c.kind = MonoToColour;
            c.white = gdi::ColorToPixel(dst.Current().bkColor);
            c.black = gdi::ColorToPixel(dst.Current().textColor);
        } else if (!sm && dm) {
            c.kind = ColourToMono;
            c.key = gdi::ColorToPixel(src.Current().bkColor) & 0x00FFFFFFu;
        }
        return c;
    }
    uint32_t operator()(uint32_t p) const
    {
        switch (kind) {
        case MonoToColour: return (p & 0x00FFFFFFu) ? white : black;
        case ColourToMono: return (p & 0x00FFFFFFu) == key ? 0xFFFFFFFFu : 0xFF000000u;
        default: return p;
        }
    }
};

// Four pixels at a time, for the rows below.
using PixelQuad = uint32_t __attribute__((vector_size(16)));

// A plain copy (SRCCOPY) between a colour and a monochrome context: only the conversion.
void ConvertRow(uint32_t* out, const uint32_t* in, int n, const Conversion& convert)
{
    if (convert.kind == Conversion::ColourToMono) {
        const uint32_t key = convert.key;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            PixelQuad v;
            std::memcpy(&v, in + i, sizeof v);
            const PixelQuad isKey = reinterpret_cast<PixelQuad>((v & 0x00FFFFFFu) == key);
            const PixelQuad r = (isKey & 0x00FFFFFFu) | 0xFF000000u;
            std::memcpy(out + i, &r, sizeof r);
        }
        for (; i < n; ++i)
            out[i] = 0xFF000000u | ((0u - static_cast<uint32_t>((in[i] & 0x00FFFFFFu) == key)) & 0x00FFFFFFu);
    } else {
        const uint32_t white = convert.white, black = convert.black;
        for (int i = 0; i < n; ++i) out[i] = (in[i] & 0x00FFFFFFu) ? white : black;
    }
}

// A masked row where each side keeps the destination or copies the source: the source
// pixel where the mask is white and the foreground copies, or black and the background does.
void ChooseRow(uint32_t* out, const uint32_t* in, const uint32_t* mask, int n, bool foreCopies, bool backCopies)
{
    if (!foreCopies && !backCopies) return;
    if (foreCopies && backCopies) {
        std::memcpy(out, in, static_cast<size_t>(n) * 4);
        return;
    }
    const uint32_t flip = foreCopies ? 0u : 0xFFFFFFFFu;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        PixelQuad m, s, d;
        std::memcpy(&m, mask + i, sizeof m);
        std::memcpy(&s, in + i, sizeof s);
        std::memcpy(&d, out + i, sizeof d);
        const PixelQuad copy = reinterpret_cast<PixelQuad>((m & 0x00FFFFFFu) != 0) ^ flip;
        const PixelQuad r = (s & copy) | (d & ~copy);
        std::memcpy(out + i, &r, sizeof r);
    }
    for (; i < n; ++i)
        if (((mask[i] & 0x00FFFFFFu) != 0) == foreCopies) out[i] = in[i];
}

// The pattern at a device pixel for a raster operation; the destination where the brush
// leaves a pixel alone.
uint32_t PatternAt(const gdi::Brush* brush, const gdi::BrushColors& colors, int x, int y, uint32_t destination)
{
    uint32_t p = 0;
    if (!brush || brush->IsNull()) return 0;
    return brush->PixelAt(x, y, colors, &p) ? p : destination;
}

uint32_t Finish(uint32_t v, bool mono)
{
    v = (v & 0x00FFFFFFu) | 0xFF000000u;
    return mono ? gdi::MonochromePixel(v) : v;
}

// One row of a raster operation other than a plain copy. source may be null when the
// operation does not read it; x and y are the device position of out[0].
void RopRow(uint32_t* out, const uint32_t* source, int n, uint8_t index, const DeviceContext& dc, int x, int y)
{
    const gdi::Brush* brush = dc.SelectedBrush();
    const gdi::BrushColors colors = gdi::ColorsOf(dc);
    const bool usesPattern = gdi::RopUsesPattern(index);
    const bool mono = dc.Monochrome();
    for (int i = 0; i < n; ++i) {
        const uint32_t p = usesPattern ? PatternAt(brush, colors, x + i, y, out[i]) : 0;
        const uint32_t s = source ? source[i] : 0;
        out[i] = Finish(gdi::Rop3(index, p, s, out[i]), mono);
    }
}

// Rows of the source rectangle, converted, copied when source and destination share memory
// (so that overlapping moves read what was there before) or when converted.
struct SourceRows {
    std::vector<uint32_t> copy;
    const Surface* surface = nullptr;
    QRect rect;

    const uint32_t* Row(int y) const
    {
        if (!copy.empty()) return copy.data() + static_cast<size_t>(y - rect.top()) * rect.width();
        return surface->Line(y) + rect.left();
    }
};

SourceRows ReadSource(const Surface* src, const QRect& rect, bool shared, const Conversion& convert)
{
    SourceRows rows;
    rows.surface = src;
    rows.rect = rect;
    if (shared || convert.kind != Conversion::None) {
        rows.copy.resize(static_cast<size_t>(rect.width()) * rect.height());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            uint32_t* to = rows.copy.data() + static_cast<size_t>(y - rect.top()) * rect.width();
            const uint32_t* from = src->Line(y) + rect.left();
            for (int x = 0; x < rect.width(); ++x) to[x] = convert(from[x]);
        }
    }
    return rows;
}

// The part of a transfer that can happen: destination rectangle at `to`, source at `from`,
// limited to the source surface (when read) and the destination's clip.
QRegion TransferArea(const DeviceContext& d, const Surface* source, QPoint to, QPoint from, int width, int height,
                     bool usesSource)
{
    QRect area(to, QSize(width, height));
    if (usesSource) area &= source->Bounds().translated(to - from);
    return d.Clip().intersected(area);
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
    const Surface* source = s ? s->Target() : nullptr;
    if (usesSource && !source) return TRUE;
    const QRegion region = TransferArea(*d, source, to, from, width, height, usesSource);
    if (region.isEmpty()) return TRUE;

    const QPoint shift = from - to;  // destination point + shift = source point
    const Conversion convert = s ? Conversion::Between(*s, *d) : Conversion();
    const bool plainCopy = index == 0xCC && convert.kind == Conversion::None;
    // A converting copy converts row by row as it writes.
    const bool convertingCopy = index == 0xCC && !plainCopy && gdi::g_blitFastPaths;
    SourceRows rows;
    if (source)
        rows = ReadSource(source, region.boundingRect().translated(shift), source == target,
                          convertingCopy ? Conversion() : convert);

    for (const QRect& r : region) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            uint32_t* out = target->Line(row) + r.left();
            const uint32_t* in = source ? rows.Row(row + shift.y()) + (r.left() + shift.x() - rows.rect.left()) : nullptr;
            if (plainCopy)
                std::memcpy(out, in, static_cast<size_t>(r.width()) * 4);
            else if (convertingCopy)
                ConvertRow(out, in, r.width(), convert);
            else
                RopRow(out, in, r.width(), index, *d, r.left(), row);
        }
    }
    return TRUE;
}

BOOL MaskBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop)
{
    const uint8_t fore = gdi::Rop3Index(rop);
    const uint8_t back = static_cast<uint8_t>((rop >> 24) & 0xFF);
    if (!mask) return BitBlt(dst, x, y, width, height, src, srcX, srcY, rop & 0x00FFFFFFu);
    gdi::Bitmap* m = gdi::LookupAs<gdi::Bitmap>(mask, OBJ_BITMAP);
    if (!m || !m->Monochrome()) return FALSE;
    DeviceContext* d = gdi::DcOf(dst);
    if (!d) return FALSE;
    const bool usesSource = gdi::RopUsesSource(fore) || gdi::RopUsesSource(back);
    DeviceContext* s = usesSource ? gdi::DcOf(src) : nullptr;
    if (usesSource && !s) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;

    const QPoint to = d->ToDevice(x, y);
    const QPoint from = s ? s->ToDevice(srcX, srcY) : QPoint();
    d->Record("MaskBlt", {to.x(), to.y(), width, height, from.x(), from.y(), maskX, maskY, static_cast<long>(rop)});
    Surface* target = d->Target();
    if (!target) return TRUE;
    const Surface* source = s ? s->Target() : nullptr;
    if (usesSource && !source) return TRUE;
    const Surface& maskBits = *m->SurfaceRef();
    QRegion region = TransferArea(*d, source, to, from, width, height, usesSource);
    // The mask must cover the pixels too.
    region &= maskBits.Bounds().translated(to - QPoint(maskX, maskY));
    if (region.isEmpty()) return TRUE;

    const QPoint shift = from - to;
    const Conversion convert = s ? Conversion::Between(*s, *d) : Conversion();
    SourceRows rows;
    if (source) rows = ReadSource(source, region.boundingRect().translated(shift), source == target, convert);
    const gdi::Brush* brush = d->SelectedBrush();
    const gdi::BrushColors colors = gdi::ColorsOf(*d);
    const bool mono = d->Monochrome();
    // When each side either keeps the destination or copies the (converted) source, the
    // mask only chooses between the two pixels.
    const auto selects = [](uint8_t i) { return i == 0xAA || i == 0xCC; };
    const bool choosing = selects(fore) && selects(back) && gdi::g_blitFastPaths;
    const bool foreCopies = fore == 0xCC, backCopies = back == 0xCC;
    for (const QRect& r : region) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            uint32_t* out = target->Line(row);
            const uint32_t* in = source ? rows.Row(row + shift.y()) - rows.rect.left() + shift.x() : nullptr;
            const uint32_t* bits = maskBits.Line(row - to.y() + maskY) - to.x() + maskX;
            if (choosing) {
                ChooseRow(out + r.left(), in ? in + r.left() : nullptr, bits + r.left(), r.width(), foreCopies,
                          backCopies);
                continue;
            }
            for (int col = r.left(); col <= r.right(); ++col) {
                const uint8_t index = (bits[col] & 0x00FFFFFFu) ? fore : back;
                if (index == 0xAA) continue;
                const uint32_t p = gdi::RopUsesPattern(index) ? PatternAt(brush, colors, col, row, out[col]) : 0;
                const uint32_t sp = in ? in[col] : 0;
                out[col] = index == 0xCC && convert.kind == Conversion::None ? sp : Finish(gdi::Rop3(index, p, sp, out[col]), mono);
            }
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

    // Source span [first, last) of each destination column and row: the pixels its area
    // covers (at least the one under its centre), -1 where that falls outside the source.
    struct Span {
        int first, last;
    };
    auto mapAxis = [](int count, int srcStart, int srcCount, bool mirror, int limit, bool area) {
        std::vector<Span> map(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            int a = static_cast<int>((2LL * i + 1) * srcCount / (2LL * count)), b = a + 1;
            if (area && srcCount > count) {
                a = static_cast<int>(static_cast<long long>(i) * srcCount / count);
                b = std::max(a + 1, static_cast<int>(static_cast<long long>(i + 1) * srcCount / count));
            }
            if (mirror) {
                const int ma = srcCount - b, mb = srcCount - a;
                a = ma;
                b = mb;
            }
            a += srcStart;
            b += srcStart;
            a = std::max(a, 0);
            b = std::min(b, limit);
            map[static_cast<size_t>(i)] = a < b ? Span{a, b} : Span{-1, -1};
        }
        return map;
    };
    const Conversion convert = Conversion::Between(*s, *d);
    const bool halftone = d->Current().stretchMode == HALFTONE && index == 0xCC && convert.kind == Conversion::None;
    const std::vector<Span> cols = mapAxis(width, from.x(), srcWidth, mirrorX, source->Width(), halftone);
    const std::vector<Span> rowsMap = mapAxis(height, from.y(), srcHeight, mirrorY, source->Height(), halftone);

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
    const gdi::BrushColors colors = gdi::ColorsOf(*d);
    const bool usesPattern = gdi::RopUsesPattern(index);
    const bool mono = d->Monochrome();
    for (const QRect& r : region) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const Span sy = rowsMap[static_cast<size_t>(row - to.y())];
            if (sy.first < 0) continue;
            uint32_t* out = target->Line(row);
            for (int col = r.left(); col <= r.right(); ++col) {
                const Span sx = cols[static_cast<size_t>(col - to.x())];
                if (sx.first < 0) continue;
                if (halftone) {
                    // The mean of the covered source pixels, byte by byte.
                    uint64_t sum[4] = {0, 0, 0, 0};
                    for (int yy = sy.first; yy < sy.last; ++yy) {
                        const uint32_t* in = sourceLine(yy);
                        for (int xx = sx.first; xx < sx.last; ++xx)
                            for (int k = 0; k < 4; ++k) sum[k] += (in[xx] >> (8 * k)) & 0xFF;
                    }
                    const uint64_t n = static_cast<uint64_t>(sy.last - sy.first) * static_cast<uint64_t>(sx.last - sx.first);
                    uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>((sum[k] + n / 2) / n) << (8 * k);
                    out[col] = v;
                    continue;
                }
                const uint32_t sp = convert(sourceLine(sy.first)[sx.first]);
                if (index == 0xCC && convert.kind == Conversion::None) {
                    out[col] = sp;
                } else {
                    const uint32_t p = usesPattern ? PatternAt(brush, colors, col, row, out[col]) : 0;
                    out[col] = Finish(gdi::Rop3(index, p, sp, out[col]), mono);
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
    const QRegion region = d->Clip().intersected(QRect(to, QSize(width, height)));
    for (const QRect& r : region)
        for (int row = r.top(); row <= r.bottom(); ++row)
            RopRow(target->Line(row) + r.left(), nullptr, r.width(), index, *d, r.left(), row);
    return TRUE;
}
