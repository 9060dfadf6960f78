// The records of Windows metafiles: 16-bit parameters, most of them in reverse order.
#include <cstring>

#include "platform/metafile/player.h"
#include "platform/picture/plpicdec.h"

namespace metafile {
namespace detail {

namespace {

// Turns 16-bit metafile records into state changes and drawing on a Player. PlayWmf gives
// PlayRecord to PlayRecords; for a record, PlayRecord sets a Params reader over its parameters and
// switches on the function number. Parameters are consumed strictly in sequence, so the order of
// the reads is the record's layout and must not be rearranged. Mode, colour and mapping records
// mostly write the Player's state directly, while created objects go into slots that later select
// and delete records name by number. Bitmap records share WmfBitmap, which works out the layout
// before it reads the pixels.
enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_STRETCHBLT = 0x0B23,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
    META_CREATEPALETTE = 0x00F7,
};

// Either bit, 2 for an opaque rectangle or 4 for a clipping one, means the text record carries a
// rectangle; options of 4 read one, options of 0 do not.
const uint16_t kEtoOpaqueOrClipped = 0x0006;

// y is stored first, so y goes into a local before x is read; two reads in one argument list would
// have no fixed order.
QPointF PointYX(Params& in)
{
    const double y = in.S16();
    return QPointF(in.S16(), y);
}

// Bottom, right, top, left.
QRectF RectBRTL(Params& in)
{
    // Declarators are evaluated left to right, which keeps the reads in order. Values 100, 200,
    // 10, 20 give a rectangle from (20, 10) to (200, 100).
    const double b = in.S16(), r = in.S16(), t = in.S16(), l = in.S16();
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Points in an array hold x before y, unlike the single points PointYX reads.
QPolygonF WmfPoints(Params& in, size_t count)
{
    // A point takes four bytes, so the whole array is asked for before memory is reserved for a
    // count the record may not back up.
    in.Need(count * 4);
    QPolygonF poly;
    poly.reserve(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        const double x = in.S16();
        poly << QPointF(x, in.S16());
    }
    return poly;
}

// A device-dependent bitmap of the oldest blits: monochrome (0 the text colour, 1 the
// background) or 24/32-bit, lines top-down. Null for other kinds.
QImage Bitmap16(const DcState& s, Params& in)
{
    in.U16LE();  // type
    const int w = in.S16(), h = in.S16(), stride = in.S16();
    const unsigned planes = in.U8(), bits = in.U8();
    // The stride must cover a full row, or the pixel reads below would run past it: 10 pixels need
    // 2 bytes at 1 bit and 30 at 24 bits.
    if (!PLPicDecoder::SizeAllowed(w, h) || planes != 1 || (bits != 1 && bits != 24 && bits != 32) ||
        stride < (w * static_cast<int>(bits) + 7) / 8)
        return QImage();
    const size_t need = static_cast<size_t>(stride) * static_cast<size_t>(h);
    // Some writers keep the 32-bit bits pointer of the structure before the pixels.
    if (in.Left() >= need + 4) in.Skip(4);
    // Taking all rows in one request covers every row offset used in the loop, as the last row
    // ends within stride * h.
    const uint8_t* data = in.Bytes(need);
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. The colours are
            // those set when the record plays.
            if (bits == 1) line[x] = ((row[x / 8] >> (7 - x % 8)) & 1 ? s.bkColor : s.textColor).rgb();
            else line[x] = qRgb(row[x * bits / 8 + 2], row[x * bits / 8 + 1], row[x * bits / 8]);
        }
    }
    return image;
}

// For the form without a bitmap, 0x0940 has high byte 9, so the record is (9 + 3) * 2 = 24 bytes:
// 6 of header and 18 of parameters, made up of the operation (4), source point (4), reserved word
// (2) and destination (8).
void WmfBitmap(Player& p, Params& in, uint16_t func)
{
    // The forms without a bitmap are as long as the function's high byte says (in words,
    // with the record header), and carry one reserved word before the destination.
    const bool noBitmap = func != META_STRETCHDIB && in.Size() + 6 == static_cast<size_t>((func >> 8) + 3) * 2;
    const uint32_t rop = in.U32LE();
    if (func == META_STRETCHDIB) in.U16LE();  // colour usage
    double sh = 0, sw = 0;
    const bool plainBlit = func == META_DIBBITBLT || func == META_BITBLT;
    // The stretching forms store a source size of their own, ahead of the source point.
    if (!plainBlit) sh = in.S16(), sw = in.S16();
    const double sy = in.S16(), sx = in.S16();
    if (noBitmap) in.U16LE();
    const double dh = in.S16(), dw = in.S16(), dy = in.S16(), dx = in.S16();
    // A plain blit does not scale, so its source size is the destination's.
    if (plainBlit) sh = dh, sw = dw;
    if (noBitmap) {
        p.PatBlt(QRectF(dx, dy, dw, dh), rop);
        return;
    }
    const bool old = func == META_BITBLT || func == META_STRETCHBLT;
    // What is left of the record is the bitmap; the older two functions hold the device-dependent
    // layout, the others a header with the pixels following in the same block.
    const QImage image = old ? Bitmap16(p.S(), in) : DibImage(in.Data() + in.Pos(), in.Left(), nullptr, 0);
    if (image.isNull()) return;
    // StretchDIBits counts source rows from the bottom of the bitmap, the blits from its top.
    const double top = func == META_STRETCHDIB ? image.height() - sy - sh : sy;
    // With an image 100 rows high, sy = 10 and sh = 30, StretchDIBits' source starts at row 100 -
    // 10 - 30 = 60 from the top.
    p.Blit(QRectF(dx, dy, dw, dh), image, QRectF(sx, top, sw, sh), rop);
}

void PlayRecord(Player& p, const Record& rec)
{
    Params in(p.File().Data() + rec.offset, rec.size);
    // A reference to the player's live state, so assignments below affect the records that follow.
    DcState& s = p.S();
    const uint16_t func = static_cast<uint16_t>(rec.type);
    switch (func) {
    case META_SAVEDC: p.Save(); break;
    // Read as signed because a restore level may be negative, counting back from the current
    // state.
    case META_RESTOREDC: p.Restore(in.S16()); break;
    case META_SETBKMODE: s.bkMode = in.U16LE(); break;
    case META_SETMAPMODE: break;  // played as the anisotropic window-to-frame mapping
    case META_SETPOLYFILLMODE: s.fillMode = in.U16LE(); break;
    case META_SETROP2: p.SetRop2(in.U16LE()); break;
    case META_SETTEXTALIGN: s.textAlign = in.U16LE(); break;
    case META_SETBKCOLOR: s.bkColor = ColorOf(in.U32LE()); break;
    case META_SETTEXTCOLOR: s.textColor = ColorOf(in.U32LE()); break;
    case META_SETWINDOWORG: s.windowOrg = PointYX(in); break;
    case META_SETWINDOWEXT: s.windowExt = PointYX(in); break;
    case META_SETVIEWPORTORG: s.viewportOrg = PointYX(in); break;
    case META_SETVIEWPORTEXT: s.viewportExt = PointYX(in); break;
    case META_OFFSETWINDOWORG: s.windowOrg += PointYX(in); break;
    case META_OFFSETVIEWPORTORG: s.viewportOrg += PointYX(in); break;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        const double yd = in.S16(), yn = in.S16(), xd = in.S16(), xn = in.S16();
        // A zero divisor leaves the extent as it was. Otherwise an extent of (1000, 800) with x
        // scaled 1/2 and y 3/4 becomes (500, 600).
        if (xd == 0 || yd == 0) break;
        QPointF& ext = func == META_SCALEWINDOWEXT ? s.windowExt : s.viewportExt;
        ext = QPointF(ext.x() * xn / xd, ext.y() * yn / yd);
        break;
    }
    case META_MOVETO: p.MoveTo(PointYX(in)); break;
    case META_LINETO: p.LineTo(PointYX(in)); break;
    case META_EXCLUDECLIPRECT: p.ExcludeClip(RectBRTL(in)); break;
    case META_INTERSECTCLIPRECT: p.IntersectClip(RectBRTL(in)); break;
    case META_SELECTOBJECT: p.SelectObject(in.U16LE()); break;
    case META_DELETEOBJECT: p.DeleteObject(in.U16LE()); break;
    case META_CREATEPENINDIRECT: {
        GdiObject o;
        o.type = GdiObject::Pen;
        o.pen.style = in.U16LE();
        o.pen.width = in.S16();
        // The pen width is stored as a point; its y value is read and dropped so that the colour
        // is read from the right place.
        in.S16();
        o.pen.color = ColorOf(in.U32LE());
        p.AddObject(o);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        GdiObject o;
        o.type = GdiObject::Brush;
        o.brush.style = in.U16LE();
        o.brush.color = ColorOf(in.U32LE());
        o.brush.hatch = in.U16LE();
        p.AddObject(o);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        GdiObject o;
        o.type = GdiObject::Brush;
        o.brush.style = 5;  // BS_DIBPATTERN
        in.U32LE();          // style and colour usage
        o.brush.pattern = DibImage(in.Data() + in.Pos(), in.Left(), nullptr, 0);
        // Added even when the pattern image is null, since the slot must be taken for later slot
        // numbers to hold.
        p.AddObject(o);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        GdiObject o;
        o.type = GdiObject::Font;
        LOGFONT& f = o.font;
        in.LogFont(f, false);
        // A short record gives as much of the name as it has, and a long one is cut to leave room
        // for the terminating zero.
        const size_t n = in.Left() < LF_FACESIZE - 1 ? in.Left() : LF_FACESIZE - 1;
        std::memcpy(f.lfFaceName, in.Bytes(n), n);
        f.lfFaceName[n] = 0;
        p.AddObject(o);
        break;
    }
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
    case META_CREATEPALETTE: {
        // Not drawn with here, but each takes its slot.
        GdiObject o;
        // Without this placeholder the next object created would land in the wrong slot, and later
        // selections would pick the wrong one.
        o.type = GdiObject::Other;
        p.AddObject(o);
        break;
    }
    case META_POLYLINE:
    case META_POLYGON: {
        const int16_t n = in.S16();
        if (n <= 0) break;
        QPolygonF poly = WmfPoints(in, static_cast<size_t>(n));
        if (func == META_POLYLINE) p.Polyline(poly);
        else p.Polygon({poly});
        break;
    }
    case META_POLYPOLYGON: {
        const uint16_t count = in.U16LE();
        // The count is checked against the record before the table of sizes is allocated.
        in.Need(static_cast<size_t>(count) * 2);
        std::vector<uint16_t> sizes(count);
        for (uint16_t& n : sizes) n = in.U16LE();
        std::vector<QPolygonF> polys;
        // The points of all polygons follow the complete table of sizes, so no points can be read
        // until the table is.
        for (uint16_t n : sizes) polys.push_back(WmfPoints(in, n));
        // Passed together rather than one by one, so the fill mode can apply across polygons, as
        // for a hole inside an outline.
        p.Polygon(polys);
        break;
    }
    case META_RECTANGLE: p.Rectangle(RectBRTL(in)); break;
    case META_ELLIPSE: p.Ellipse(RectBRTL(in)); break;
    case META_ROUNDRECT: {
        // The corner height comes before its width, and both before the rectangle.
        const double h = in.S16(), w = in.S16();
        p.RoundRect(RectBRTL(in), w, h);
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The end point is stored before the start, the reverse of the order Arc takes them.
        const QPointF end = PointYX(in), start = PointYX(in);
        p.Arc(RectBRTL(in), start, end, func == META_ARC ? 0 : func == META_CHORD ? 1 : 2);
        break;
    }
    case META_SETPIXEL: {
        const QColor c = ColorOf(in.U32LE());
        p.SetPixel(PointYX(in), c);
        break;
    }
    case META_TEXTOUT: {
        const int16_t n = in.S16();
        if (n <= 0) break;
        const char* bytes = reinterpret_cast<const char*>(in.Bytes(static_cast<size_t>(n)));
        // Text is padded to a whole word: 5 characters take 6 bytes, and the point follows the
        // padding.
        if (n & 1) in.U8();
        const QPointF at = PointYX(in);
        QString chars;
        std::vector<double> adv;
        // This record has no advances, so the empty list leaves the spacing to the font.
        AnsiText(s.font, bytes, static_cast<size_t>(n), {}, chars, adv);
        p.Text(at, chars, adv, 0, nullptr);
        break;
    }
    case META_EXTTEXTOUT: {
        // Here the reference point comes first and the string late, and the rectangle runs left,
        // top, right, bottom, unlike in the shape records.
        const QPointF at = PointYX(in);
        const int16_t n = in.S16();
        const uint16_t options = in.U16LE();
        QRectF rect;
        const bool hasRect = options & kEtoOpaqueOrClipped;
        if (hasRect) {
            const double l = in.S16(), t = in.S16(), r = in.S16(), b = in.S16();
            rect = QRectF(QPointF(l, t), QPointF(r, b));
        }
        if (n <= 0) {
            // With no text the rectangle still matters, since an opaque one can be used just to
            // fill an area.
            if (hasRect) p.Text(at, QString(), {}, options, &rect);
            break;
        }
        const char* bytes = reinterpret_cast<const char*>(in.Bytes(static_cast<size_t>(n)));
        if (n & 1) in.U8();
        std::vector<double> dx;
        // Advances are optional and count bytes, not characters: 5 bytes of text need 10 more
        // here. With fewer left, dx stays empty and the font's own spacing applies.
        if (in.Left() >= static_cast<size_t>(n) * 2)
            for (int16_t i = 0; i < n; ++i) dx.push_back(in.S16());
        QString chars;
        std::vector<double> adv;
        AnsiText(s.font, bytes, static_cast<size_t>(n), dx, chars, adv);
        p.Text(at, chars, adv, options, hasRect ? &rect : nullptr);
        break;
    }
    case META_PATBLT: {
        const uint32_t rop = in.U32LE();
        const double h = in.S16(), w = in.S16(), y = in.S16(), x = in.S16();
        p.PatBlt(QRectF(x, y, w, h), rop);
        break;
    }
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB: WmfBitmap(p, in, func); break;
    // Functions not listed are passed over without touching the state.
    default: break;
    }
}

}  // namespace

void PlayWmf(Player& player) { PlayRecords(player, META_EOF, PlayRecord); }

}  // namespace detail
}  // namespace metafile
