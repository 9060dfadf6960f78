#include "platform/gdiplus/region.h"

#include <cmath>

#include "platform/gdi/raster.h"
#include "platform/gdi/region.h"
#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/path.h"

namespace Gdiplus {

namespace {

// The box the platform reports for an infinite region.
const RectF kInfiniteBox(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);

QPainterPath RectPath(const RectF& r)
{
    QPainterPath p;
    if (r.Width > 0 && r.Height > 0) p.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    return p;
}

// Qt answers a difference with overlapping figures meant for the odd-even rule; made into
// one outline, its bounds are those of the area.
QPainterPath Minus(const QPainterPath& a, const QPainterPath& b) { return a.subtracted(b).simplified(); }

// The pixels an area covers: those whose centres (at integer coordinates, as GDI+ has
// them) lie inside, a centre on a left or top edge counting in, on a right or bottom edge
// out; only those within limit.
QRegion Pixels(const QPainterPath& area, const QRect& limit)
{
    if (limit.isEmpty()) return QRegion();
    // The scan takes centres at +0.5.
    return gdi::PolygonRegion(gdi::PathPolygons(area.translated(0.5, 0.5)), area.fillRule(), limit);
}

// The pixel a point falls in: the one whose centre is nearest, halves going right and down.
QPoint PixelOf(const QPointF& p) { return QPoint(conv::FloorToInt(p.x() + 0.5), conv::FloorToInt(p.y() + 0.5)); }

// Pixels that may hold some of a box, for limiting scans.
QRect PixelBox(const QRectF& box) { return conv::PixelsWithin(box.adjusted(-1, -1, 1, 1), gdi::ScanLimit()); }

bool NoArea(const QPainterPath& p)
{
    if (p.isEmpty()) return true;
    const QRectF b = p.boundingRect();
    return !(b.width() > 0) || !(b.height() > 0);
}

}  // namespace

Region::Region() = default;

Region::Region(const RectF& rect) : infinite_(false), area_(RectPath(rect)) {}

Region::Region(const Rect& rect) : Region(RectF(rect)) {}

Region::Region(const GraphicsPath* path) : infinite_(false)
{
    if (!path) {
        last_ = InvalidParameter;
        return;
    }
    area_ = conv::Flattened(path->ToQt());
}

Region::Region(HRGN hRgn) : infinite_(false)
{
    const QRegion* rgn = gdi::RegionOf(hRgn);
    if (!rgn) {
        last_ = InvalidParameter;
        return;
    }
    area_.addRegion(*rgn);
}

Region* Region::FromHRGN(HRGN hRgn)
{
    if (!gdi::RegionOf(hRgn)) return nullptr;
    return new Region(hRgn);
}

Status Region::MakeInfinite()
{
    infinite_ = true;
    area_ = QPainterPath();
    return Ok;
}

Status Region::MakeEmpty()
{
    infinite_ = false;
    area_ = QPainterPath();
    return Ok;
}

QPainterPath Region::AreaOrBox() const { return infinite_ ? RectPath(kInfiniteBox) : area_; }

Status Region::Combine(Op op, bool otherInfinite, const QPainterPath& other)
{
    const QPainterPath box = RectPath(kInfiniteBox);
    switch (op) {
    case Op::Intersect:
        if (infinite_) {
            infinite_ = otherInfinite;
            area_ = otherInfinite ? QPainterPath() : other;
        } else if (!otherInfinite) {
            area_ = area_.intersected(other);
        }
        break;
    case Op::Union:
        if (otherInfinite) {
            infinite_ = true;
            area_ = QPainterPath();
        } else if (!infinite_) {
            area_ = NoArea(area_) ? other : area_.united(other);
        }
        break;
    case Op::Xor:
        if (infinite_ && otherInfinite) {
            MakeEmpty();
        } else if (infinite_) {
            infinite_ = false;
            area_ = Minus(box, other);
        } else if (otherInfinite) {
            area_ = Minus(box, area_);
        } else {
            area_ = Minus(area_, other).united(Minus(other, area_)).simplified();
        }
        break;
    case Op::Exclude:
        if (otherInfinite) {
            MakeEmpty();
        } else if (infinite_) {
            infinite_ = false;
            area_ = Minus(box, other);
        } else {
            area_ = Minus(area_, other);
        }
        break;
    case Op::Complement:
        if (infinite_) {
            MakeEmpty();
        } else if (otherInfinite) {
            area_ = Minus(box, area_);
        } else {
            area_ = Minus(other, area_);
        }
        break;
    }
    return Ok;
}

Status Region::CombinePath(Op op, const GraphicsPath* path)
{
    if (!path) {
        last_ = InvalidParameter;
        return InvalidParameter;
    }
    return Combine(op, false, conv::Flattened(path->ToQt()));
}

Status Region::Intersect(const Rect& r) { return Combine(Op::Intersect, false, RectPath(RectF(r))); }
Status Region::Intersect(const RectF& r) { return Combine(Op::Intersect, false, RectPath(r)); }
Status Region::Intersect(const GraphicsPath* p) { return CombinePath(Op::Intersect, p); }
Status Region::Intersect(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Intersect, r->infinite_, r->area_);
}

Status Region::Union(const Rect& r) { return Combine(Op::Union, false, RectPath(RectF(r))); }
Status Region::Union(const RectF& r) { return Combine(Op::Union, false, RectPath(r)); }
Status Region::Union(const GraphicsPath* p) { return CombinePath(Op::Union, p); }
Status Region::Union(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Union, r->infinite_, r->area_);
}

Status Region::Xor(const Rect& r) { return Combine(Op::Xor, false, RectPath(RectF(r))); }
Status Region::Xor(const RectF& r) { return Combine(Op::Xor, false, RectPath(r)); }
Status Region::Xor(const GraphicsPath* p) { return CombinePath(Op::Xor, p); }
Status Region::Xor(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Xor, r->infinite_, r->area_);
}

Status Region::Exclude(const Rect& r) { return Combine(Op::Exclude, false, RectPath(RectF(r))); }
Status Region::Exclude(const RectF& r) { return Combine(Op::Exclude, false, RectPath(r)); }
Status Region::Exclude(const GraphicsPath* p) { return CombinePath(Op::Exclude, p); }
Status Region::Exclude(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Exclude, r->infinite_, r->area_);
}

Status Region::Complement(const Rect& r) { return Combine(Op::Complement, false, RectPath(RectF(r))); }
Status Region::Complement(const RectF& r) { return Combine(Op::Complement, false, RectPath(r)); }
Status Region::Complement(const GraphicsPath* p) { return CombinePath(Op::Complement, p); }
Status Region::Complement(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Complement, r->infinite_, r->area_);
}

Status Region::Translate(REAL dx, REAL dy)
{
    if (!infinite_) area_.translate(dx, dy);
    return Ok;
}

Status Region::Translate(INT dx, INT dy) { return Translate(static_cast<REAL>(dx), static_cast<REAL>(dy)); }

Status Region::Transform(const Matrix* matrix)
{
    if (!matrix) return last_ = InvalidParameter;
    if (!infinite_) area_ = matrix->ToQt().map(area_);
    return Ok;
}

Status Region::GetBounds(RectF* rect, const Graphics*) const
{
    if (!rect) return last_ = InvalidParameter;
    if (infinite_) {
        *rect = kInfiniteBox;
    } else if (NoArea(area_)) {
        *rect = RectF();
    } else {
        const QRectF b = area_.boundingRect();
        *rect = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()), static_cast<REAL>(b.width()),
                      static_cast<REAL>(b.height()));
    }
    return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const
{
    if (!rect) return last_ = InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    const INT left = conv::FloorToInt(f.X), top = conv::FloorToInt(f.Y);
    *rect = Rect(left, top, static_cast<INT>(static_cast<int64_t>(conv::CeilToInt(f.X + f.Width)) - left),
                 static_cast<INT>(static_cast<int64_t>(conv::CeilToInt(f.Y + f.Height)) - top));
    return Ok;
}

HRGN Region::GetHRGN(const Graphics* g) const
{
    if (infinite_) return nullptr;
    const QPainterPath device = g ? g->WorldToDevice().map(area_) : area_;
    return gdi::CreateRegion(gdi::PolygonRegion(gdi::PathPolygons(device), device.fillRule(), gdi::ScanLimit()));
}

BOOL Region::IsEmpty(const Graphics*) const { return !infinite_ && NoArea(area_) ? TRUE : FALSE; }

BOOL Region::IsInfinite(const Graphics*) const { return infinite_ ? TRUE : FALSE; }

BOOL Region::IsVisible(REAL x, REAL y, const Graphics* g) const
{
    if (infinite_) return TRUE;
    const QTransform t = g ? g->WorldToDevice() : QTransform();
    const QPoint pixel = PixelOf(t.map(QPointF(x, y)));
    return Pixels(t.map(area_), QRect(pixel, QSize(1, 1))).isEmpty() ? FALSE : TRUE;
}

BOOL Region::IsVisible(const RectF& rect, const Graphics* g) const
{
    if (!(rect.Width > 0) || !(rect.Height > 0)) return FALSE;
    const QTransform t = g ? g->WorldToDevice() : QTransform();
    const QPainterPath box = t.map(RectPath(rect));
    const QRect limit = PixelBox(box.boundingRect());
    const QRegion inRect = Pixels(box, limit);
    if (infinite_) return inRect.isEmpty() ? FALSE : TRUE;
    return inRect.intersects(Pixels(t.map(area_), limit)) ? TRUE : FALSE;
}

BOOL Region::Equals(const Region* region, const Graphics* g) const
{
    if (!region) return FALSE;
    if (infinite_ || region->infinite_) return infinite_ == region->infinite_ ? TRUE : FALSE;
    const QTransform t = g ? g->WorldToDevice() : QTransform();
    const QPainterPath a = t.map(area_), b = t.map(region->area_);
    const QRect limit = PixelBox(a.boundingRect().united(b.boundingRect()));
    return Pixels(a, limit) == Pixels(b, limit) ? TRUE : FALSE;
}

}  // namespace Gdiplus
