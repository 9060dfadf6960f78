// The records of enhanced metafiles: 32-bit parameters in reading order, 16-bit point
// forms, a world transform, paths and region clips. Comments (EMF+ included) are skipped.
#include <cstring>

#include "platform/metafile/player.h"
#include "platform/text/codepage.h"

namespace metafile {
namespace detail {

namespace {

// Turns enhanced metafile records into calls on a Player. PlayEmf hands EmfPlayRecord to
// PlayRecords as the callback; it wraps the record's parameters in a Params reader and switches on
// the type. Since the reader moves forward with each read, fields have to be taken in file order,
// including those whose value is dropped. State records write to the DcState from p.S(), object
// records fill numbered slots through SetObject, and drawing records pass logical coordinates to
// the Player. Bitmaps and long text are instead located by offsets counted from the record's
// start.
enum : uint32_t {
    EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
    EMR_CREATEPALETTE = 49, EMR_LINETO = 54, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95, EMR_SMALLTEXTOUT = 108,
};

// The type and size fields in front of the parameters. rec.offset points just past them and
// rec.size leaves them out, so offsets stored in a record need this amount added or taken away.
const size_t kRecordHeader = 8;
// Four 32-bit values, skipped where a record starts with its bounding rectangle; nothing here uses
// the bounds.
const size_t kBoundsSize = 16;
const uint32_t kRgnCopy = 5;
const size_t kRgnHeaderSize = 32;
// Brush style stored for both pattern brush records, whose picture goes into brush.pattern.
const uint32_t kBsDibPattern = 5;
// Small text: no rectangle follows; the characters are bytes (UTF-16 units below 256).
const uint32_t kEtoNoRect = 0x100, kEtoSmallChars = 0x200;

// Reads x into a local before y: as two arguments of one call the reads could run in either order
// and swap the coordinates. The small form takes 4 bytes, the other 8.
QPointF Point(Params& in, bool small)
{
    if (small) {
        const double x = in.S16();
        return QPointF(x, in.S16());
    }
    const double x = in.S32();
    return QPointF(x, in.S32());
}

// Four edges, not a position and a size. The declarators run left to right, which keeps the file
// order. The edges may be reversed, giving a negative width or height; the clip region code
// normalizes for that reason.
QRectF Rect(Params& in)
{
    const double l = in.S32(), t = in.S32(), r = in.S32(), b = in.S32();
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// The bytes for the whole array are demanded before the reserve, so a huge count in a short record
// is caught before memory is set aside for it. Ten small points need 40 bytes, ten large ones 80.
QPolygonF Points(Params& in, uint64_t count, bool small)
{
    in.Need(static_cast<size_t>(count * (small ? 4 : 8)));
    QPolygonF poly;
    poly.reserve(static_cast<int>(count));
    for (uint64_t i = 0; i < count; ++i) poly << Point(in, small);
    return poly;
}

// Layout: bounds, number of polygons, total number of points, one count per polygon, then the
// points of all polygons in one run. The number of polygons is checked against the remaining bytes
// before the vector is sized. The counts are summed in 64 bits so that they can't wrap round to
// match the total: counts 3 and 4 need a total of 7 and, in small form, 28 bytes.
std::vector<QPolygonF> PolyPoints(Params& in, bool small)
{
    in.Skip(kBoundsSize);
    const uint32_t polys = in.U32LE();
    const uint32_t total = in.U32LE();
    in.Need(static_cast<size_t>(polys) * 4);
    std::vector<uint32_t> counts(polys);
    uint64_t sum = 0;
    for (uint32_t& n : counts) sum += (n = in.U32LE());
    if (sum != total) PLReader::Truncated();
    in.Need(static_cast<size_t>(sum * (small ? 4 : 8)));
    std::vector<QPolygonF> out;
    for (uint32_t n : counts) out.push_back(Points(in, n, small));
    return out;
}

// Named locals fix the order of the six reads. QTransform takes them in the same order and meaning
// as the record: x' = m11*x + m21*y + dx.
QTransform Xform(Params& in)
{
    const double m11 = in.F32(), m12 = in.F32(), m21 = in.F32(), m22 = in.F32(), dx = in.F32(), dy = in.F32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// A bitmap named by offsets from the record's start (the record header included).
QImage RecordDib(const Record& rec, const uint8_t* file, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                 uint32_t cbBits)
{
    // End of the record measured from its header, the base the offsets use: 100 parameter bytes
    // give 108. Offsets below 8 would point into the header. The sums are made in 64 bits, so an
    // offset near 2^32 can't wrap to a small value and pass. A range that doesn't fit gives a null
    // image instead of ending playback.
    const uint64_t whole = rec.size + kRecordHeader;
    if (cbBmi == 0 || offBmi < kRecordHeader || offBits < kRecordHeader || uint64_t{offBmi} + cbBmi > whole ||
        uint64_t{offBits} + cbBits > whole)
        return QImage();
    // Steps back over the header to reach the offset base. The bits pointer passed on is not null,
    // so DibImage doesn't take its packed bitmap path from here.
    const uint8_t* start = file + rec.offset - kRecordHeader;
    return DibImage(start + offBmi, cbBmi, start + offBits, cbBits);
}

// Handles three record types with two layouts. StretchDIBits has the source rectangle before the
// offsets and the destination size at the very end; BitBlt and StretchBlt start with the whole
// destination and share their fields up to the bitmap sizes.
void Bitmap(Player& p, const Record& rec, Params& in)
{
    in.Skip(kBoundsSize);
    const uint8_t* file = p.File().Data();
    if (rec.type == EMR_STRETCHDIBITS) {
        const double x = in.S32(), y = in.S32(), sx = in.S32(), sy = in.S32(), sw = in.S32(), sh = in.S32();
        const uint32_t offBmi = in.U32LE(), cbBmi = in.U32LE(), offBits = in.U32LE(), cbBits = in.U32LE();
        in.U32LE();  // usage
        const uint32_t rop = in.U32LE();
        const double w = in.S32(), h = in.S32();
        const QImage image = RecordDib(rec, file, offBmi, cbBmi, offBits, cbBits);
        // Source rows count from the bottom of the bitmap.
        p.Blit(QRectF(x, y, w, h), image, QRectF(sx, image.height() - sy - sh, sw, sh), rop);
        return;
    }
    // The source y of these two types is used as it stands, without the flip from the bottom that
    // StretchDIBits gets.
    const double x = in.S32(), y = in.S32(), w = in.S32(), h = in.S32();
    const uint32_t rop = in.U32LE();
    const double sx = in.S32(), sy = in.S32();
    in.Skip(24 + 4 + 4);  // source transform, background colour, usage
    const uint32_t offBmi = in.U32LE(), cbBmi = in.U32LE(), offBits = in.U32LE(), cbBits = in.U32LE();
    // BitBlt has no source size and copies at the destination's size; StretchBlt adds two more
    // fields for it.
    double sw = w, sh = h;
    if (rec.type == EMR_STRETCHBLT) sw = in.S32(), sh = in.S32();
    // No bitmap header means the operation has no source and works with the brush and destination
    // alone. A header that is present but doesn't fit still goes to Blit, with a null image.
    if (cbBmi == 0) {
        p.PatBlt(QRectF(x, y, w, h), rop);
        return;
    }
    p.Blit(QRectF(x, y, w, h), RecordDib(rec, file, offBmi, cbBmi, offBits, cbBits), QRectF(sx, sy, sw, sh), rop);
}

// The string and the advances lie at offsets from the record's start, so they are read through
// start and not at the reader's position. A string outside the record is reported as truncated,
// while advances that are absent or don't fit are dropped and the text is still drawn.
void Text(Player& p, const Record& rec, Params& in)
{
    in.Skip(kBoundsSize + 12);  // bounds, graphics mode, scales
    const QPointF ref = Point(in, false);
    const uint32_t n = in.U32LE();
    const uint32_t offString = in.U32LE();
    const uint32_t options = in.U32LE();
    const QRectF rect = Rect(in);
    const uint32_t offDx = in.U32LE();
    const bool wide = rec.type == EMR_EXTTEXTOUTW;
    const uint64_t whole = rec.size + kRecordHeader;
    // Characters are counted in units: n = 10 takes 20 bytes in the wide record and 10 in the byte
    // one. The advances take 4 bytes per unit in both.
    const uint64_t bytes = uint64_t{n} * (wide ? 2 : 1);
    if (offString < kRecordHeader || offString + bytes > whole) PLReader::Truncated();
    const uint8_t* start = p.File().Data() + rec.offset - kRecordHeader;
    std::vector<double> dx;
    if (offDx >= kRecordHeader && offDx + uint64_t{n} * 4 <= whole) {
        // A second reader over the advance array alone, which leaves the position of the main one
        // untouched.
        Params adv(start + offDx, static_cast<size_t>(n) * 4);
        for (uint32_t i = 0; i < n; ++i) dx.push_back(adv.S32());
    }
    QString chars;
    std::vector<double> advances;
    if (wide) {
        for (uint32_t i = 0; i < n; ++i) chars += QChar(static_cast<char16_t>(start[offString + 2 * i] | (start[offString + 2 * i + 1] << 8)));
        advances = dx;
    } else {
        // Here n counts bytes and dx has one entry per byte. In a double-byte code page a
        // character may span two of them, so the advances are produced along with the characters
        // and not copied as above.
        AnsiText(p.S().font, reinterpret_cast<const char*>(start + offString), n, dx, chars, advances);
    }
    p.Text(ref, chars, advances, options, &rect);
}

// The characters follow the fixed fields directly, without an offset, so the optional rectangle
// has to be consumed exactly when it is present or the text would start 16 bytes off. The record
// has no advances, hence the empty list.
void SmallText(Player& p, Params& in)
{
    const QPointF ref = Point(in, false);
    const uint32_t n = in.U32LE();
    const uint32_t options = in.U32LE();
    in.Skip(12);  // graphics mode, scales
    QRectF rect;
    const bool hasRect = !(options & kEtoNoRect);
    if (hasRect) rect = Rect(in);
    const bool small = options & kEtoSmallChars;
    in.Need(static_cast<size_t>(n) * (small ? 1 : 2));
    QString chars;
    for (uint32_t i = 0; i < n; ++i) chars += QChar(static_cast<char16_t>(small ? in.U8() : in.U16LE()));
    p.Text(ref, chars, {}, options, hasRect ? &rect : nullptr);
}

void EmfPlayRecord(Player& p, const Record& rec)
{
    Params in(p.File().Data() + rec.offset, rec.size);
    // Taken anew for each record, and not used after p.Save or p.Restore within one.
    DcState& s = p.S();
    switch (rec.type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYGON:
    case EMR_POLYGON16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: {
        // The five 16-bit types run in the same order as their 32-bit forms, so a subtraction maps
        // one to the other: 88 - 85 + 2 = 5, the Bezier that continues from the current position.
        // Renumbering or reordering either group breaks this.
        const bool small = rec.type >= EMR_POLYBEZIER16;
        const uint32_t kind = small ? rec.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : rec.type;
        in.Skip(kBoundsSize);
        const QPolygonF poly = Points(in, in.U32LE(), small);
        if (kind == EMR_POLYBEZIER) p.Bezier(poly, false);
        else if (kind == EMR_POLYBEZIERTO) p.Bezier(poly, true);
        else if (kind == EMR_POLYGON) p.Polygon({poly});
        else if (kind == EMR_POLYLINE) p.Polyline(poly);
        else p.PolylineTo(poly);
        break;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
        for (const QPolygonF& poly : PolyPoints(in, rec.type == EMR_POLYPOLYLINE16)) p.Polyline(poly);
        break;
    // The polygons go to the Player in one call, so that they can be filled as one figure; the
    // polylines above are independent and drawn one by one.
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: p.Polygon(PolyPoints(in, rec.type == EMR_POLYPOLYGON16)); break;
    case EMR_SETWINDOWEXTEX: s.windowExt = Point(in, false); break;
    case EMR_SETWINDOWORGEX: s.windowOrg = Point(in, false); break;
    case EMR_SETVIEWPORTEXTEX: s.viewportExt = Point(in, false); break;
    case EMR_SETVIEWPORTORGEX: s.viewportOrg = Point(in, false); break;
    case EMR_SETPIXELV: {
        const QPointF at = Point(in, false);
        p.SetPixel(at, ColorOf(in.U32LE()));
        break;
    }
    case EMR_SETMAPMODE:
        // The mode is stored first because MapModeChanged takes no argument and has to find the
        // new value in the state.
        s.mapMode = static_cast<int>(in.U32LE());
        p.MapModeChanged();
        break;
    case EMR_SETBKMODE: s.bkMode = static_cast<int>(in.U32LE()); break;
    case EMR_SETPOLYFILLMODE: s.fillMode = static_cast<int>(in.U32LE()); break;
    case EMR_SETROP2: p.SetRop2(in.U32LE()); break;
    case EMR_SETTEXTALIGN: s.textAlign = in.U32LE(); break;
    case EMR_SETTEXTCOLOR: s.textColor = ColorOf(in.U32LE()); break;
    case EMR_SETBKCOLOR: s.bkColor = ColorOf(in.U32LE()); break;
    case EMR_MOVETOEX: p.MoveTo(Point(in, false)); break;
    case EMR_LINETO: p.LineTo(Point(in, false)); break;
    case EMR_EXCLUDECLIPRECT: p.ExcludeClip(Rect(in)); break;
    case EMR_INTERSECTCLIPRECT: p.IntersectClip(Rect(in)); break;
    case EMR_SAVEDC: p.Save(); break;
    case EMR_RESTOREDC: p.Restore(in.S32()); break;
    case EMR_SETWORLDTRANSFORM: s.world = Xform(in); break;
    // The matrix comes before the mode and is read even when mode 1 ignores it. Qt applies the
    // left factor first. With a world that doubles and a new matrix that moves by 10, x = 5
    // becomes (5 + 10) * 2 = 30 in mode 2 and 5 * 2 + 10 = 20 in mode 3. Other modes leave the
    // world as it was.
    case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform x = Xform(in);
        switch (in.U32LE()) {
        case 1: s.world = QTransform(); break;
        case 2: s.world = x * s.world; break;
        case 3: s.world = s.world * x; break;
        case 4: s.world = x; break;
        default: break;
        }
        break;
    }
    case EMR_SELECTOBJECT: p.SelectObject(in.U32LE()); break;
    case EMR_DELETEOBJECT: p.DeleteObject(in.U32LE()); break;
    case EMR_CREATEPEN: {
        const uint32_t index = in.U32LE();
        GdiObject o;
        o.type = GdiObject::Pen;
        o.pen.style = in.U32LE();
        o.pen.width = in.S32();
        // The width is stored as a point; its y is dropped but has to be read to reach the colour.
        in.S32();
        o.pen.color = ColorOf(in.U32LE());
        p.SetObject(index, o);
        break;
    }
    case EMR_EXTCREATEPEN: {
        const uint32_t index = in.U32LE();
        in.Skip(16);  // pattern bitmap offsets and sizes
        GdiObject o;
        o.type = GdiObject::Pen;
        o.pen.style = in.U32LE();
        o.pen.width = in.U32LE();
        if (in.U32LE() == 1) o.pen.style = 5;  // a null brush draws no line
        o.pen.color = ColorOf(in.U32LE());
        p.SetObject(index, o);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const uint32_t index = in.U32LE();
        GdiObject o;
        o.type = GdiObject::Brush;
        o.brush.style = in.U32LE();
        o.brush.color = ColorOf(in.U32LE());
        o.brush.hatch = in.U32LE();
        p.SetObject(index, o);
        break;
    }
    // The bitmap is decoded now, while the record is at hand. If it doesn't fit, the slot still
    // gets a pattern brush, with a null image.
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const uint32_t index = in.U32LE();
        in.U32LE();  // usage
        const uint32_t offBmi = in.U32LE(), cbBmi = in.U32LE(), offBits = in.U32LE(), cbBits = in.U32LE();
        GdiObject o;
        o.type = GdiObject::Brush;
        o.brush.style = kBsDibPattern;
        o.brush.pattern = RecordDib(rec, p.File().Data(), offBmi, cbBmi, offBits, cbBits);
        p.SetObject(index, o);
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const uint32_t index = in.U32LE();
        GdiObject o;
        o.type = GdiObject::Font;
        LOGFONT& f = o.font;
        // Reads the fields in front of the face name. The name follows as up to 32 UTF-16 units,
        // ended early by a zero, and is stored as GBK bytes.
        in.LogFont(f, true);
        std::u16string face;
        for (int i = 0; i < 32; ++i) {
            const char16_t c = static_cast<char16_t>(in.U16LE());
            if (!c) break;
            face += c;
        }
        const std::string gbk = text::Utf16ToGbk(face);
        // GBK may need two bytes for a unit, so 32 units can give up to 64 bytes. The copy is
        // capped to leave room for the terminating zero.
        const size_t len = gbk.size() < LF_FACESIZE - 1 ? gbk.size() : LF_FACESIZE - 1;
        std::memcpy(f.lfFaceName, gbk.data(), len);
        f.lfFaceName[len] = 0;
        p.SetObject(index, o);
        break;
    }
    // Palettes have no effect on drawing here, but the slot is filled so that later records naming
    // this index find an object.
    case EMR_CREATEPALETTE: {
        GdiObject o;
        o.type = GdiObject::Other;
        p.SetObject(in.U32LE(), o);
        break;
    }
    case EMR_ELLIPSE: p.Ellipse(Rect(in)); break;
    case EMR_RECTANGLE: p.Rectangle(Rect(in)); break;
    case EMR_ROUNDRECT: {
        const QRectF r = Rect(in);
        const QPointF corner = Point(in, false);
        p.RoundRect(r, corner.x(), corner.y());
        break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE: {
        const QRectF r = Rect(in);
        const QPointF start = Point(in, false), end = Point(in, false);
        // The last argument picks the closing: 0 leaves the arc open, 1 joins its ends by a chord,
        // 2 joins them to the centre.
        p.Arc(r, start, end, rec.type == EMR_ARC ? 0 : rec.type == EMR_CHORD ? 1 : 2);
        break;
    }
    case EMR_BEGINPATH: p.BeginPath(); break;
    case EMR_ENDPATH: p.EndPath(); break;
    case EMR_CLOSEFIGURE: p.CloseFigure(); break;
    case EMR_ABORTPATH: p.AbortPath(); break;
    // The first flag strokes the path, the second fills it.
    case EMR_FILLPATH: p.FillPath(false, true); break;
    case EMR_STROKEPATH: p.FillPath(true, false); break;
    case EMR_STROKEANDFILLPATH: p.FillPath(true, true); break;
    case EMR_SELECTCLIPPATH: p.SelectClipPath(static_cast<int>(in.U32LE())); break;
    case EMR_EXTSELECTCLIPRGN: {
        const uint32_t bytes = in.U32LE();
        const uint32_t mode = in.U32LE();
        // An empty region in copy mode removes the clip; in other modes it changes nothing.
        if (bytes == 0) {
            if (mode == kRgnCopy) p.ResetClip();
            break;
        }
        // Both checks are needed: the stated size must lie in the record, and the fixed region
        // header must be there even when the stated size is smaller.
        in.Need(bytes);
        in.Need(kRgnHeaderSize);
        in.U32LE();
        in.U32LE();
        const uint32_t count = in.U32LE();
        // The region size and its bounds; with the three fields above this makes the 32 bytes of
        // the header. The rectangles follow at 16 bytes each, so two of them need a stated size of
        // at least 64.
        in.Skip(20);
        if (uint64_t{count} * 16 + kRgnHeaderSize > bytes) PLReader::Truncated();
        QPainterPath region;
        for (uint32_t i = 0; i < count; ++i) region.addRect(Rect(in).normalized());
        // Region rectangles are device units: the picture's own coordinates.
        p.CombineClip(region.simplified(), static_cast<int>(mode));
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS: Bitmap(p, rec, in); break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: Text(p, rec, in); break;
    case EMR_SMALLTEXTOUT: SmallText(p, in); break;
    default: break;
    }
}

}  // namespace

// EMR_EOF tells PlayRecords which type ends the picture; it has no case in the switch, where
// unhandled types do nothing.
void PlayEmf(Player& player) { PlayRecords(player, EMR_EOF, EmfPlayRecord); }

}  // namespace detail
}  // namespace metafile
