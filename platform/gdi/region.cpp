/*
 * Keeps the pixels behind each region handle in a Region object and does the region calls on its
 * QRegion. The creating calls build a QRegion from a rectangle, a list of rectangles or scanned
 * polygons, then pass it to CreateRegion, which registers it and yields the handle. The other
 * calls look the handle up through Rgn, read or replace the QRegion in place, and mostly answer
 * with RegionType of the result. RECT edges leave out right and bottom while QRect corners include
 * them, so conversions between the two subtract or add one.
 */
#include "platform/gdi/region.h"

#include "platform/gdi/raster.h"
#include "platform/gdi/regionobj.h"
#include "platform/gdi/stroke.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QPolygon>
#include <QPolygonF>
#include <QTransform>

namespace gdi {

// Judged by the number of banded rectangles, not by outline: an L shape needs two, so it is
// COMPLEXREGION.
int RegionType(const QRegion& rgn)
{
    const int n = rgn.rectCount();
    if (n == 0) return NULLREGION;
    return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion RectRegion(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left == right || top == bottom) return QRegion();
    // QRect takes its last pixel as a corner, hence the - 1: (0, 0, 10, 5) becomes corners (0, 0)
    // and (9, 4), ten by five pixels.
    return QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

QRegion RectRegion(const RECT& rect) { return RectRegion(rect.left, rect.top, rect.right, rect.bottom); }

// The pointer leads into the region object itself, so later changes through the handle show in it,
// and it must not be kept beyond the object's life.
const QRegion* RegionOf(HRGN region)
{
    Region* r = LookupAs<Region>(region, OBJ_REGION);
    return r ? &r->rgn : nullptr;
}

// Degenerate shapes come here with an empty QRegion, so they still get a region object of type
// NULLREGION; the creating calls keep null for bad arguments.
HRGN CreateRegion(const QRegion& rgn)
{
    Region* r = new Region;
    r->rgn = rgn;
    return static_cast<HRGN>(Register(r));
}

}  // namespace gdi

using gdi::Region;

namespace {

Region* Rgn(HRGN h) { return gdi::LookupAs<Region>(h, OBJ_REGION); }

// Unites regions pairwise, so that long lists cost n log n rather than n squared.
QRegion UniteAll(std::vector<QRegion> parts)
{
    if (parts.empty()) return QRegion();
    // Each pass halves the list, an odd last part moving up unchanged: 5 parts become 3, then 2,
    // then 1. Writing in place works because out never passes i.
    while (parts.size() > 1) {
        size_t out = 0;
        for (size_t i = 0; i < parts.size(); i += 2)
            parts[out++] = i + 1 < parts.size() ? parts[i].united(parts[i + 1]) : parts[i];
        parts.resize(out);
    }
    return parts.front();
}

// Adds the width to left instead of using right(), which names the last pixel: left 2 and width 3
// give right() 4 but a RECT edge of 5.
RECT ToRect(const QRect& r)
{
    RECT rc;
    rc.left = r.left();
    rc.top = r.top();
    rc.right = r.left() + r.width();
    rc.bottom = r.top() + r.height();
    return rc;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return gdi::CreateRegion(gdi::RectRegion(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    Region* r = Rgn(region);
    if (!r) return FALSE;
    r->rgn = gdi::RectRegion(left, top, right, bottom);
    return TRUE;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode)
{
    Region* d = Rgn(dst);
    Region* a = Rgn(src1);
    if (!d || !a) return ERROR;
    // Handled before src2 is looked up, so a copy succeeds whatever src2 is.
    if (mode == RGN_COPY) {
        d->rgn = a->rgn;
        return gdi::RegionType(d->rgn);
    }
    Region* b = Rgn(src2);
    if (!b) return ERROR;
    // Each operation returns a new QRegion before dst is assigned, which is why dst may also be a
    // source. RGN_DIFF is src1 without src2, so order matters there. An unknown mode leaves dst as
    // it was.
    switch (mode) {
    case RGN_AND: d->rgn = a->rgn.intersected(b->rgn); break;
    case RGN_OR: d->rgn = a->rgn.united(b->rgn); break;
    case RGN_XOR: d->rgn = a->rgn.xored(b->rgn); break;
    case RGN_DIFF: d->rgn = a->rgn.subtracted(b->rgn); break;
    default: return ERROR;
    }
    return gdi::RegionType(d->rgn);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    Region* r = Rgn(region);
    if (!r) return ERROR;
    r->rgn.translate(dx, dy);
    return gdi::RegionType(r->rgn);
}

int GetRgnBox(HRGN region, LPRECT rect)
{
    Region* r = Rgn(region);
    if (!r || !rect) return ERROR;
    // An empty region is a success and returns NULLREGION, which is 1; only a bad handle or a null
    // rect returns 0.
    if (r->rgn.isEmpty())
        SetRectEmpty(rect);
    else
        *rect = ToRect(r->rgn.boundingRect());
    return gdi::RegionType(r->rgn);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    Region* r = Rgn(region);
    return r && r->rgn.contains(QPoint(x, y)) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    Region* r = Rgn(region);
    if (!r || !rect) return FALSE;
    // A reversed rectangle is put in order first. One shared pixel is enough for TRUE, and a
    // rectangle of no width or height touches nothing.
    const QRegion probe = gdi::RectRegion(*rect);
    return !probe.isEmpty() && r->rgn.intersects(probe) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    Region* ra = Rgn(a);
    Region* rb = Rgn(b);
    // ERROR is 0, the same value as FALSE, so a bad handle reads as unequal.
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD count, LPRGNDATA data)
{
    Region* r = Rgn(region);
    if (!r) return 0;
    const DWORD n = static_cast<DWORD>(r->rgn.rectCount());
    // Counted from the header and the rectangles, not from sizeof(RGNDATA), whose one-byte Buffer
    // is only a placeholder. Callers can ask for the size first, then call again with a buffer
    // that large.
    const DWORD needed = sizeof(RGNDATAHEADER) + n * sizeof(RECT);
    if (!data || count < needed) return needed;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = n;
    data->rdh.nRgnSize = n * sizeof(RECT);
    if (n == 0)
        SetRectEmpty(&data->rdh.rcBound);
    else
        data->rdh.rcBound = ToRect(r->rgn.boundingRect());
    char* out = data->Buffer;
    for (const QRect& q : r->rgn) {
        const RECT rc = ToRect(q);
        std::memcpy(out, &rc, sizeof rc);
        out += sizeof rc;
    }
    return needed;
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data)
{
    if (!data || count < sizeof(RGNDATAHEADER)) return nullptr;
    const RGNDATAHEADER& h = data->rdh;
    if (h.dwSize != sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES) return nullptr;
    // Dividing the bytes left, rather than multiplying nCount, keeps a huge count from wrapping
    // round and passing. The earlier size test keeps this subtraction from going below zero.
    if (h.nCount > (count - sizeof(RGNDATAHEADER)) / sizeof(RECT)) return nullptr;

    std::vector<QRect> rects;
    rects.reserve(h.nCount);
    const char* in = data->Buffer;
    for (DWORD i = 0; i < h.nCount; ++i, in += sizeof(RECT)) {
        RECT rc;
        std::memcpy(&rc, in, sizeof rc);
        // Empty and reversed rectangles are dropped here, not put in order as CreateRectRgn does.
        if (rc.left >= rc.right || rc.top >= rc.bottom) continue;
        rects.push_back(QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)));
    }
    QRegion rgn;
    if (!xform) {
        // Pairwise union rather than setRects: the data need not be banded, and the
        // result must be in the canonical form that region types and EqualRgn rely on.
        rgn = UniteAll(std::vector<QRegion>(rects.begin(), rects.end()));
    } else {
        const QTransform t(xform->eM11, xform->eM12, xform->eM21, xform->eM22, xform->eDx, xform->eDy);
        std::vector<QRegion> parts;
        for (const QRect& q : rects) {
            QPolygon corners;
            // The corners are the outer edges, not the last pixels, so doubling (0, 0, 10, 10)
            // sends the far corner to (20, 20). Mapping all four corners lets a rotated or sheared
            // rectangle keep its shape.
            corners << QPoint(q.left(), q.top()) << QPoint(q.left() + q.width(), q.top())
                    << QPoint(q.left() + q.width(), q.top() + q.height()) << QPoint(q.left(), q.top() + q.height());
            parts.push_back(QRegion(t.map(corners)));
        }
        rgn = UniteAll(std::move(parts));
    }
    return gdi::CreateRegion(rgn);
}

namespace {

HRGN PolyPolygonRegion(const POINT* points, const INT* counts, int polygons, int fillMode, const QRect& limit)
{
    if (!points || !counts || polygons < 1 || (fillMode != 1 && fillMode != 2)) return nullptr;
    std::vector<QPolygonF> shapes;
    // Runs on through all the polygons, since their points lie end to end: with counts {4, 3} the
    // second polygon starts at points[4].
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0) return nullptr;
        QPolygonF poly;
        // Whole numbers name pixels: the centres are sampled at + 0.5.
        for (int k = 0; k < counts[i]; ++k, ++at) poly << QPointF(points[at].x + 0.5, points[at].y + 0.5);
        shapes.push_back(poly);
    }
    return gdi::CreateRegion(gdi::PolygonRegion(shapes, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill, limit));
}

}  // namespace

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    return PolyPolygonRegion(points, counts, polygons, fillMode, gdi::ScanLimit());
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    const INT counts[1] = {count};
    return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

HRGN CreatePolygonRgnWithin(const POINT* points, int count, int fillMode, const RECT& within)
{
    const INT counts[1] = {count};
    const QRect limit = gdi::ScanLimit().intersected(
        QRect(QPoint(within.left, within.top), QPoint(within.right - 1, within.bottom - 1)));
    // Nothing can lie inside an empty cut, so the result is an empty region, decided before the
    // points are read.
    if (limit.isEmpty()) return gdi::CreateRegion(QRegion());
    return PolyPolygonRegion(points, counts, 1, fillMode, limit);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left == right || top == bottom) return gdi::CreateRegion(QRegion());
    // No half-pixel shift here, unlike the polygons: the coordinates are edges. For (0, 0, 10, 10)
    // the centre is (5, 5) and the radius 5, so pixel (0, 0), centred at (0.5, 0.5), is out and
    // pixel (0, 4) is in.
    const std::vector<QPointF> pts = gdi::EllipsePoints(left, top, right, bottom, 0, 2 * 3.14159265358979323846);
    const std::vector<QPolygonF> shapes{QPolygonF(QVector<QPointF>(pts.begin(), pts.end()))};
    return gdi::CreateRegion(gdi::PolygonRegion(shapes, Qt::OddEvenFill, gdi::ScanLimit()));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    if (!rect) return nullptr;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left == right || top == bottom) return gdi::CreateRegion(QRegion());
    // width and height are whole diameters, so they are halved, then held to half the side so that
    // opposite corners cannot overlap: a 20 by 10 box with width 30 and height 4 gets rx 10 and ry
    // 2.
    const double rx = std::min(std::abs(width) / 2.0, (right - left) / 2.0);
    const double ry = std::min(std::abs(height) / 2.0, (bottom - top) / 2.0);
    const double pi = 3.14159265358979323846;
    QPolygonF poly;
    auto quarter = [&](double cx, double cy, double from) {
        for (const QPointF& p : gdi::EllipsePoints(cx - rx, cy - ry, cx + rx, cy + ry, from, from + pi / 2)) poly << p;
    };
    // Quarters follow one another counter-clockwise from the right side, and the jump from one to
    // the next forms the straight edge. Another order would make the outline cross itself.
    quarter(right - rx, top + ry, 0);
    quarter(left + rx, top + ry, pi / 2);
    quarter(left + rx, bottom - ry, pi);
    quarter(right - rx, bottom - ry, 3 * pi / 2);
    return gdi::CreateRegion(gdi::PolygonRegion({poly}, Qt::OddEvenFill, gdi::ScanLimit()));
}
