/*
 * Keeps a region as a tree of outlines and set operations and works out its pixels when a question
 * needs them, for the transform given then. Combine puts a node above the trees of both operands,
 * and Translate and Transform build a mapped tree. Nodes are not changed once built, so regions
 * share subtrees freely and a root pointer is enough to identify a shape. Pixels looks in the
 * region's own memo, then in a cache shared by all regions, then calls Evaluate, which walks the
 * tree. Results are bounded by gdi::ScanLimit or a smaller box, so the infinite region is handled
 * by its kind before pixels are asked for where the difference matters.
 */
#include "platform/gdiplus/region.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/gdi/raster.h"
#include "platform/gdi/regionobj.h"
#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/keptcache.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/path.h"

namespace Gdiplus {

// A region as given: an operand (a closed outline in world coordinates, the empty or the
// infinite region) or two regions and the operation between them.
struct Region::Node {
    // The first three are leaves and leave a and b null; the other four have both. Order matters
    // for Exclude, which is a without b.
    enum class Kind { Empty, Infinite, Area, Intersect, Union, Xor, Exclude };
    Kind kind = Kind::Empty;
    QPainterPath area;  // lines only
    std::shared_ptr<const Node> a, b;
};

// The pixels of a tree through a transform within a limit.
struct Region::PixelsMemo {
    // Holding the tree keeps its address from being reused by a new one, which would make the
    // pointer comparison in Pixels match a different shape.
    std::shared_ptr<const Node> root;
    double m[9];
    QRect limit;
    QRegion pixels;
};

namespace {

using Node = Region::Node;
using Kind = Node::Kind;
using NodePtr = std::shared_ptr<const Node>;

// A region keeps its last pixels when they are at most this many rectangles.
constexpr int kMemoRects = 1 << 12;

// The box the platform reports for an infinite region.
const RectF kInfiniteBox(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);

NodePtr Leaf(Kind kind)
{
    auto n = std::make_shared<Node>();
    n->kind = kind;
    return n;
}

NodePtr AreaLeaf(QPainterPath area)
{
    auto n = std::make_shared<Node>();
    n->kind = Kind::Area;
    n->area = std::move(area);
    return n;
}

NodePtr RectLeaf(const RectF& r)
{
    QPainterPath p;
    // A zero, negative or NaN size gives an Area leaf with an empty outline, not an Empty leaf.
    // Combine therefore takes it as an ordinary operand, and it covers no pixels when evaluated.
    if (r.Width > 0 && r.Height > 0) p.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    return AreaLeaf(p);
}

NodePtr Pair(Kind kind, const NodePtr& a, const NodePtr& b)
{
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->a = a;
    n->b = b;
    return n;
}

// The same tree with every outline mapped.
NodePtr Mapped(const NodePtr& n, const QTransform& t)
{
    switch (n->kind) {
    case Kind::Empty:
    // No transform changes these two, so the node itself is shared.
    case Kind::Infinite: return n;
    case Kind::Area: return AreaLeaf(t.map(n->area));
    // New nodes are built all the way up, so other regions holding the old tree keep their shape.
    default: return Pair(n->kind, Mapped(n->a, t), Mapped(n->b, t));
    }
}

bool NoArea(const QPainterPath& p)
{
    if (p.isEmpty()) return true;
    const QRectF b = p.boundingRect();
    // The negated tests also count a NaN size as no area.
    return !(b.width() > 0) || !(b.height() > 0);
}

// Pixels that may hold some of a box, for limiting scans.
QRect PixelBox(const QRectF& box) { return conv::PixelsWithin(box.adjusted(-1, -1, 1, 1), gdi::ScanLimit()); }

// The pixels an outline covers: those whose centres (at integer coordinates, as GDI+ has
// them) lie inside, a centre on a left or top edge counting in, on a right or bottom edge
// out; only those within limit.
QRegion AreaPixels(const QPainterPath& area, const QRect& limit)
{
    // A rectangle from 0 to 2 covers pixels 0 and 1: moved by 0.5 it runs from 0.5 to 2.5, where
    // the scan's centres 0.5 and 1.5 count in and 2.5, on the right edge, counts out.
    if (limit.isEmpty()) return QRegion();
    // The scan takes centres at +0.5.
    return gdi::PolygonRegion(gdi::PathPolygons(area.translated(0.5, 0.5)), area.fillRule(), limit);
}

// Pixels beyond which a tree covers nothing.
QRect Reach(const Node& n, const QTransform& t)
{
    // The box may be larger than what is covered but must not be smaller, because Pixels cuts its
    // evaluation to it and Equals compares within it.
    switch (n.kind) {
    case Kind::Empty: return QRect();
    case Kind::Infinite: return gdi::ScanLimit();
    case Kind::Area: return NoArea(n.area) ? QRect() : PixelBox(t.map(n.area).boundingRect());
    case Kind::Intersect: return Reach(*n.a, t).intersected(Reach(*n.b, t));
    // Taking b away cannot add pixels, so a's reach is enough. Union and Xor, below, may show
    // pixels of either operand.
    case Kind::Exclude: return Reach(*n.a, t);
    default: return Reach(*n.a, t).united(Reach(*n.b, t));
    }
}

// Everything a tree's pixels follow from, as bytes: its operations, fill rules and points.
template <class T>
void PutBytes(std::string& key, T v)
{
    key.append(reinterpret_cast<const char*>(&v), sizeof(v));
}

void PutTree(std::string& key, const Node& n)
{
    // The kind comes first and an outline's point count before its points, so the bytes read one
    // way only and two different trees cannot give the same key.
    PutBytes(key, static_cast<char>(n.kind));
    if (n.kind == Kind::Area) {
        PutBytes(key, static_cast<char>(n.area.fillRule()));
        PutBytes(key, n.area.elementCount());
        for (int i = 0; i < n.area.elementCount(); ++i) {
            const QPainterPath::Element e = n.area.elementAt(i);
            PutBytes(key, static_cast<char>(e.type));
            PutBytes(key, e.x);
            PutBytes(key, e.y);
        }
    } else if (n.a && n.b) {
        PutTree(key, *n.a);
        PutTree(key, *n.b);
    }
}

// The pixels of regions made again as they were (a page redrawn every frame, each drawing
// making its regions anew), 8 MB of them at most.
detail::KeptCache<QRegion>& TheSharedPixels()
{
    static auto* shared = new detail::KeptCache<QRegion>(size_t{8} << 20);  // lives as long as the process
    return *shared;
}

// Trees with more points than this are not kept: their key would cost more to make.
constexpr size_t kMostKeyBytes = size_t{1} << 16;

// Walks the tree depth first and returns its pixels within limit. The outlines are mapped here,
// leaf by leaf, so one tree serves any transform.
QRegion Evaluate(const Node& n, const QTransform& t, const QRect& limit)
{
    if (limit.isEmpty()) return QRegion();
    switch (n.kind) {
    case Kind::Empty: return QRegion();
    case Kind::Infinite: return QRegion(limit);
    case Kind::Area: return AreaPixels(t.map(n.area), limit);
    default: break;
    }
    const QRegion a = Evaluate(*n.a, t, limit);
    // Beyond the first operand's pixels the second changes nothing of an intersection or
    // a difference.
    const bool within = n.kind == Kind::Intersect || n.kind == Kind::Exclude;
    if (within && a.isEmpty()) return a;
    // If a covers only columns 0 to 9 of a limit 1000 wide, b is scanned in those ten columns.
    // Union and Xor need b in the whole limit.
    const QRegion b = Evaluate(*n.b, t, within ? limit.intersected(a.boundingRect()) : limit);
    switch (n.kind) {
    case Kind::Intersect: return a.intersected(b);
    case Kind::Union: return a.united(b);
    case Kind::Xor: return a.xored(b);
    default: return a.subtracted(b);
    }
}

// The pixel a point falls in: the one whose centre is nearest, halves going right and down.
QPoint PixelOf(const QPointF& p) { return QPoint(conv::FloorToInt(p.x() + 0.5), conv::FloorToInt(p.y() + 0.5)); }

// Without a Graphics, world units are taken as pixels.
QTransform ToDevice(const Graphics* g) { return g ? g->WorldToDevice() : QTransform(); }

RectF ToRectF(const QRectF& b)
{
    return RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()), static_cast<REAL>(b.width()),
                 static_cast<REAL>(b.height()));
}

}  // namespace

Region::Region() : root_(Leaf(Kind::Infinite)) {}

Region::Region(const RectF& rect) : root_(RectLeaf(rect)) {}

Region::Region(const Rect& rect) : Region(RectF(rect)) {}

// Starting from an Empty leaf keeps root_ non-null after a refusal; the other methods use it
// without a check.
Region::Region(const GraphicsPath* path) : root_(Leaf(Kind::Empty))
{
    if (!path) {
        last_ = InvalidParameter;
        return;
    }
    // Curves become lines here, once. A later Transform maps those lines and does not return to
    // the curves.
    root_ = AreaLeaf(conv::Flattened(path->ToQt()));
}

Region::Region(HRGN hRgn) : root_(Leaf(Kind::Empty))
{
    const QRegion* rgn = gdi::RegionOf(hRgn);
    if (!rgn) {
        last_ = InvalidParameter;
        return;
    }
    // Pixel (x, y) is the square from (x, y) to (x + 1, y + 1): it holds its centre alone.
    QPainterPath area;
    area.addRegion(*rgn);
    root_ = AreaLeaf(area);
}

Region* Region::FromHRGN(HRGN hRgn)
{
    // Checked first so that a bad handle gives null instead of a region with a failed status. The
    // caller owns the new object.
    if (!gdi::RegionOf(hRgn)) return nullptr;
    return new Region(hRgn);
}

Status Region::MakeInfinite()
{
    // The memo need not be cleared: it names the old root, so Pixels will not match it.
    root_ = Leaf(Kind::Infinite);
    return Ok;
}

Status Region::MakeEmpty()
{
    root_ = Leaf(Kind::Empty);
    return Ok;
}

bool Region::Infinite() const { return root_->kind == Kind::Infinite; }

// Cases with an empty or infinite operand are settled without a new node, which keeps trees small
// and lets Infinite() work by looking at the root's kind alone. A bare break means this region
// stays as it is.
Status Region::Combine(Op op, const NodePtr& other)
{
    const Kind mine = root_->kind, theirs = other->kind;
    const bool empty = mine == Kind::Empty, infinite = mine == Kind::Infinite;
    const bool otherEmpty = theirs == Kind::Empty, otherInfinite = theirs == Kind::Infinite;
    switch (op) {
    case Op::Intersect:
        if (empty || otherInfinite) break;
        // Infinite gives way to the other operand, and an empty other is itself the answer.
        root_ = infinite || otherEmpty ? other : Pair(Kind::Intersect, root_, other);
        break;
    case Op::Union:
        if (infinite || otherEmpty) break;
        root_ = empty || otherInfinite ? other : Pair(Kind::Union, root_, other);
        break;
    case Op::Xor:
        if (otherEmpty) break;
        // Two infinite regions cancel out. Infinite against an outline becomes an Xor node, which
        // no longer counts as infinite and is evaluated within the limit.
        if (infinite && otherInfinite) {
            root_ = Leaf(Kind::Empty);
        } else {
            root_ = empty ? other : Pair(Kind::Xor, root_, other);
        }
        break;
    case Op::Exclude:
        if (empty || otherEmpty) break;
        root_ = otherInfinite ? Leaf(Kind::Empty) : Pair(Kind::Exclude, root_, other);
        break;
    // The other region without this one. Nothing is left when the other is empty or this one is
    // infinite; when this one is empty, the other is the answer.
    case Op::Complement:
        if (otherEmpty || infinite) {
            root_ = Leaf(Kind::Empty);
        } else if (!empty) {
            // The operands are swapped compared with Exclude above: the other region is the one
            // kept.
            root_ = Pair(Kind::Exclude, other, root_);
        } else {
            root_ = other;
        }
        break;
    }
    return Ok;
}

Status Region::CombinePath(Op op, const GraphicsPath* path)
{
    // A refused path leaves the tree untouched.
    if (!path) {
        last_ = InvalidParameter;
        return InvalidParameter;
    }
    return Combine(op, AreaLeaf(conv::Flattened(path->ToQt())));
}

Status Region::Intersect(const Rect& r) { return Combine(Op::Intersect, RectLeaf(RectF(r))); }
Status Region::Intersect(const RectF& r) { return Combine(Op::Intersect, RectLeaf(r)); }
Status Region::Intersect(const GraphicsPath* p) { return CombinePath(Op::Intersect, p); }
Status Region::Intersect(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    // Takes a share of r's tree without copying outlines. Later changes to r replace its root and
    // do not show here. r may be this region, since Pair holds both pointers before root_ is
    // assigned.
    return Combine(Op::Intersect, r->root_);
}

Status Region::Union(const Rect& r) { return Combine(Op::Union, RectLeaf(RectF(r))); }
Status Region::Union(const RectF& r) { return Combine(Op::Union, RectLeaf(r)); }
Status Region::Union(const GraphicsPath* p) { return CombinePath(Op::Union, p); }
Status Region::Union(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Union, r->root_);
}

Status Region::Xor(const Rect& r) { return Combine(Op::Xor, RectLeaf(RectF(r))); }
Status Region::Xor(const RectF& r) { return Combine(Op::Xor, RectLeaf(r)); }
Status Region::Xor(const GraphicsPath* p) { return CombinePath(Op::Xor, p); }
Status Region::Xor(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Xor, r->root_);
}

Status Region::Exclude(const Rect& r) { return Combine(Op::Exclude, RectLeaf(RectF(r))); }
Status Region::Exclude(const RectF& r) { return Combine(Op::Exclude, RectLeaf(r)); }
Status Region::Exclude(const GraphicsPath* p) { return CombinePath(Op::Exclude, p); }
Status Region::Exclude(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Exclude, r->root_);
}

Status Region::Complement(const Rect& r) { return Combine(Op::Complement, RectLeaf(RectF(r))); }
Status Region::Complement(const RectF& r) { return Combine(Op::Complement, RectLeaf(r)); }
Status Region::Complement(const GraphicsPath* p) { return CombinePath(Op::Complement, p); }
Status Region::Complement(const Region* r)
{
    if (!r) return last_ = InvalidParameter;
    return Combine(Op::Complement, r->root_);
}

Status Region::Translate(REAL dx, REAL dy)
{
    // The offset is applied to the outlines in world units, so fractions of a pixel are kept.
    root_ = Mapped(root_, QTransform::fromTranslate(dx, dy));
    return Ok;
}

Status Region::Translate(INT dx, INT dy) { return Translate(static_cast<REAL>(dx), static_cast<REAL>(dy)); }

Status Region::Transform(const Matrix* matrix)
{
    if (!matrix) return last_ = InvalidParameter;
    root_ = Mapped(root_, matrix->ToQt());
    return Ok;
}

QRegion Region::Pixels(const QTransform& toPixels, const QRect& limit) const
{
    // The memo matches on the same root, the same limit and nine equal matrix values, so any
    // change to the region or the view misses it.
    const double m[9] = {toPixels.m11(), toPixels.m12(), toPixels.m13(), toPixels.m21(), toPixels.m22(),
                         toPixels.m23(), toPixels.m31(), toPixels.m32(), toPixels.m33()};
    // Threads reading one region at once each see a whole memo.
    if (const auto kept = std::atomic_load(&memo_);
        kept && kept->root == root_ && kept->limit == limit && std::equal(m, m + 9, kept->m))
        return kept->pixels;
    auto memo = std::make_shared<PixelsMemo>();
    memo->root = root_;
    std::copy(m, m + 9, memo->m);
    memo->limit = limit;
    std::string key;
    for (double v : m) PutBytes(key, v);
    // The limit belongs in the key because the stored pixels are cut to it.
    for (int v : {limit.left(), limit.top(), limit.right(), limit.bottom()}) PutBytes(key, v);
    PutTree(key, *root_);
    // With a matrix and limit of 88 bytes, 6 for the node and 17 a point, a single outline fits
    // the 65536 bytes up to 3849 points.
    const bool shareable = key.size() <= kMostKeyBytes;
    if (!shareable || !TheSharedPixels().Find(key, &memo->pixels)) {
        // Cutting the limit to the tree's reach first avoids scanning rows and columns where
        // nothing can be covered.
        memo->pixels = Evaluate(*root_, toPixels, limit.intersected(Reach(*root_, toPixels)));
        if (shareable && memo->pixels.rectCount() <= kMemoRects) {
            // Counted before the key is moved away, since key.size() would no longer tell its
            // length afterwards.
            const size_t bytes = key.size() + static_cast<size_t>(memo->pixels.rectCount()) * sizeof(QRect) + 96;
            TheSharedPixels().Keep(std::move(key), memo->pixels, bytes);
        }
    }
    // The finished memo is swapped in as one pointer, so a reader gets the old one or the new one
    // whole. A result of more than 4096 rectangles stores null, which also lets go of the previous
    // memo.
    std::atomic_store(&memo_, memo->pixels.rectCount() <= kMemoRects ? std::shared_ptr<const PixelsMemo>(memo)
                                                                      : std::shared_ptr<const PixelsMemo>());
    return memo->pixels;
}

Status Region::GetBounds(RectF* rect, const Graphics* g) const
{
    if (!rect) return last_ = InvalidParameter;
    switch (root_->kind) {
    case Kind::Infinite: *rect = kInfiniteBox; break;
    case Kind::Empty: *rect = RectF(); break;
    // A lone outline answers from its own coordinates: g plays no part and nothing is rounded to
    // pixels.
    case Kind::Area: *rect = NoArea(root_->area) ? RectF() : ToRectF(root_->area.boundingRect()); break;
    // A combined region has no single outline to measure, so its box is that of its device pixels
    // mapped back to world units. At scale 2, pixels 4 to 13 give a box from 2 to 7. The result
    // therefore depends on g and falls on pixel edges.
    default: {
        // Pixel (x, y) counts as the square from (x, y) to (x + 1, y + 1), as GDI boxes go.
        const QTransform t = ToDevice(g);
        const QRect box = Pixels(t, gdi::ScanLimit()).boundingRect();
        bool invertible = false;
        const QTransform back = t.inverted(&invertible);
        // With no pixels, or a transform that cannot be undone, the box is all zeros.
        if (box.isEmpty() || !invertible) {
            *rect = RectF();
        } else {
            *rect = ToRectF(back.mapRect(QRectF(box)));
        }
        break;
    }
    }
    return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const
{
    if (!rect) return last_ = InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    // Rounds outwards: a box from 0.2 to 2.1 becomes left 0 and width 3. The widths below are
    // subtracted in 64 bits, so far apart edges do not overflow an int on the way.
    const INT left = conv::FloorToInt(f.X), top = conv::FloorToInt(f.Y);
    *rect = Rect(left, top, static_cast<INT>(static_cast<int64_t>(conv::CeilToInt(f.X + f.Width)) - left),
                 static_cast<INT>(static_cast<int64_t>(conv::CeilToInt(f.Y + f.Height)) - top));
    return Ok;
}

HRGN Region::GetHRGN(const Graphics* g) const
{
    // An infinite region has no GDI counterpart, so null here is an answer and leaves last_ alone.
    if (Infinite()) return nullptr;
    return gdi::CreateRegion(Pixels(ToDevice(g), gdi::ScanLimit()));
}

BOOL Region::IsEmpty(const Graphics* g) const
{
    switch (root_->kind) {
    case Kind::Infinite: return FALSE;
    case Kind::Empty: return TRUE;
    // Emptiness goes by pixels: a rectangle from 0.2 to 0.4 holds no centre and is empty at scale
    // 1, though GetBounds gives it a box.
    default: return Pixels(ToDevice(g), gdi::ScanLimit()).isEmpty() ? TRUE : FALSE;
    }
}

BOOL Region::IsInfinite(const Graphics*) const { return Infinite() ? TRUE : FALSE; }

BOOL Region::IsVisible(REAL x, REAL y, const Graphics* g) const
{
    if (Infinite()) return TRUE;
    const QTransform t = ToDevice(g);
    // World 2.4 falls in pixel 2 and 2.5 in pixel 3 at scale 1, the same centres AreaPixels uses.
    const QPoint pixel = PixelOf(t.map(QPointF(x, y)));
    // Evaluating a single pixel keeps a hit test cheap, but it replaces the memo, so a following
    // question about a larger area looks in the shared cache or evaluates again.
    return Pixels(t, QRect(pixel, QSize(1, 1))).isEmpty() ? FALSE : TRUE;
}

BOOL Region::IsVisible(const RectF& rect, const Graphics* g) const
{
    if (!(rect.Width > 0) || !(rect.Height > 0)) return FALSE;
    const QTransform t = ToDevice(g);
    QPainterPath box;
    box.addRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height));
    box = t.map(box);
    // The mapped rectangle may be rotated or sheared, so its real pixels are found instead of
    // using its box. One that holds no pixel centre is not visible, even well inside the region.
    const QRegion inRect = AreaPixels(box, PixelBox(box.boundingRect()));
    if (inRect.isEmpty()) return FALSE;
    // The region is evaluated only within the box of those pixels; the overlap is then tested
    // pixel by pixel.
    return inRect.intersects(Pixels(t, inRect.boundingRect())) ? TRUE : FALSE;
}

BOOL Region::Equals(const Region* region, const Graphics* g) const
{
    if (!region) return FALSE;
    // Decided by kind, because pixels stop at the scan limit and a region filling that limit would
    // otherwise look equal to an infinite one.
    if (Infinite() || region->Infinite()) return Infinite() == region->Infinite() ? TRUE : FALSE;
    const QTransform t = ToDevice(g);
    // One limit covering both reaches, so a pixel held by either region is compared. Trees of
    // different make are equal when their pixels are: the rectangles 0 to 1 and 1 to 2 joined
    // equal one from 0 to 2.
    const QRect limit = Reach(*root_, t).united(Reach(*region->root_, t));
    return Pixels(t, limit) == region->Pixels(t, limit) ? TRUE : FALSE;
}

}  // namespace Gdiplus
