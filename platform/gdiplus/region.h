// GDI+ regions: rectangles and paths (every figure closed, curves flattened at 0.25) in world
// coordinates and the operations that combine them, kept as they were given. A region
// becomes pixels only when used: each operand covers the pixels whose centres (integer
// coordinates) it holds, and the pixel sets combine exactly, so regions that share an
// outline cancel along it. A new region is infinite; MakeEmpty empties it.
#pragma once

#include <memory>

#include "platform/gdi/gdiobj.h"
#include "platform/gdiplus/types.h"

class QRect;
class QRegion;
class QTransform;

namespace Gdiplus {

class Graphics;
class GraphicsPath;
class Matrix;

class Region {
public:
    Region();
    explicit Region(const RectF& rect);
    explicit Region(const Rect& rect);
    explicit Region(const GraphicsPath* path);
    // The pixels of a GDI region.
    explicit Region(HRGN hRgn);
    static Region* FromHRGN(HRGN hRgn);
    Region* Clone() const { return new Region(*this); }

    Status MakeInfinite();
    Status MakeEmpty();

    Status Intersect(const Rect& rect);
    Status Intersect(const RectF& rect);
    Status Intersect(const GraphicsPath* path);
    Status Intersect(const Region* region);
    Status Union(const Rect& rect);
    Status Union(const RectF& rect);
    Status Union(const GraphicsPath* path);
    Status Union(const Region* region);
    Status Xor(const Rect& rect);
    Status Xor(const RectF& rect);
    Status Xor(const GraphicsPath* path);
    Status Xor(const Region* region);
    // This region minus the other.
    Status Exclude(const Rect& rect);
    Status Exclude(const RectF& rect);
    Status Exclude(const GraphicsPath* path);
    Status Exclude(const Region* region);
    // The other minus this region.
    Status Complement(const Rect& rect);
    Status Complement(const RectF& rect);
    Status Complement(const GraphicsPath* path);
    Status Complement(const Region* region);

    Status Translate(REAL dx, REAL dy);
    Status Translate(INT dx, INT dy);
    Status Transform(const Matrix* matrix);

    // Bounds in world coordinates: a lone rectangle or path gives its outline's, a combined
    // region the box of its pixels (through g's transforms); an infinite region gives the
    // platform's very large box.
    Status GetBounds(RectF* rect, const Graphics* g) const;
    Status GetBounds(Rect* rect, const Graphics* g) const;
    // A new GDI region in device pixels (g's world and page transforms applied); null for
    // an infinite region, as on the platform.
    HRGN GetHRGN(const Graphics* g) const;
    BOOL IsEmpty(const Graphics* g) const;
    BOOL IsInfinite(const Graphics* g) const;
    // Whether the pixel the point falls in (nearest centre) is covered; with g, region and
    // point are taken to the device first.
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
    }
    BOOL IsVisible(const Point& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
    BOOL IsVisible(const RectF& rect, const Graphics* g = nullptr) const;
    BOOL IsVisible(const Rect& rect, const Graphics* g = nullptr) const { return IsVisible(RectF(rect), g); }
    // The same pixels covered (both infinite counts as equal).
    BOOL Equals(const Region* region, const Graphics* g) const;
    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    bool Infinite() const;
    // The pixels the region covers within limit: those whose centres, taken through
    // toPixels, fall on integer coordinates inside (left and top edges in). The last
    // answer (of at most 4,096 rectangles, 64 KB) is kept, so that a region filled again
    // unchanged is not scanned again, and shared (8 MB of them at most) with regions made
    // the same afterwards.
    QRegion Pixels(const QTransform& toPixels, const QRect& limit) const;

    struct Node;
    struct PixelsMemo;

private:
    enum class Op { Intersect, Union, Xor, Exclude, Complement };
    Status Combine(Op op, const std::shared_ptr<const Node>& other);
    Status CombinePath(Op op, const GraphicsPath* path);

    std::shared_ptr<const Node> root_;
    mutable std::shared_ptr<const PixelsMemo> memo_;  // for the root it holds
    mutable Status last_ = Ok;
};

}  // namespace Gdiplus
