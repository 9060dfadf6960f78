/*
 * Turns the shape calls into Figures in device pixels and draws them with the selected pen and
 * brush. Each shape call maps its coordinates through the device context, builds its points, and
 * hands them to Shape, which adds them to an open path or else records, fills and strokes them.
 * Curves carry two outlines: a smooth one for filling and wide pens, and for ellipses and arcs a
 * ring of whole pixels for thin pens. The polygon fill mode and arc direction are kept in the
 * context's current state and affect later calls. Single pixels bypass Figures and go straight to
 * the surface.
 */
#include "platform/gdi/shape.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/line.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/stroke.h"

namespace {

using gdi::DeviceContext;
using gdi::Figure;

const double kPi = 3.14159265358979323846;

// A shape's box in device pixels, both ends included: (left, top) - (right - 1, bottom - 1)
// after ordering. An inside-frame pen moves the outline in by half its width.
struct Box {
    // Fractions are needed because an inside-frame pen of even width moves the sides by half
    // pixels: width 4 gives 1.5.
    double l, t, r, b;
};

// With no scaling, (0, 0, 10, 10) gives (0, 0) - (9, 9). An inside-frame pen of width 5 insets
// that by 2 to (2, 2) - (7, 7), so the stroke still covers pixels 0 to 9 and no more.
Box DeviceBox(const DeviceContext& d, int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const QPoint a = d.ToDevice(left, top), c = d.ToDevice(right, bottom);
    Box box{static_cast<double>(a.x()), static_cast<double>(a.y()), static_cast<double>(c.x() - 1),
            static_cast<double>(c.y() - 1)};
    if (const gdi::Pen* pen = d.SelectedPen()) {
        const LOGPEN& log = pen->Log();
        if (log.lopnStyle == PS_INSIDEFRAME && log.lopnWidth.x > 1) {
            const double inset = (log.lopnWidth.x - 1) / 2.0;
            box.l += inset;
            box.t += inset;
            box.r -= inset;
            box.b -= inset;
        }
    }
    return box;
}

// Must use the same width limit as StrokeFigures, because the pixel rings are meant for its
// pixel-by-pixel branch, not for widening.
bool ThinPen(const DeviceContext& d)
{
    const gdi::Pen* pen = d.SelectedPen();
    return pen && pen->Log().lopnWidth.x <= 1;
}

// Fills then outlines (or adds to the open path). A thin pen may draw its own pixel
// outline of a curve (symmetric where the shape is).
BOOL Shape(DeviceContext& d, const char* op, std::initializer_list<long> args, const std::vector<Figure>& figures,
           int fillMode, const std::vector<Figure>* thinOutline = nullptr)
{
    // While a path is open the shape only joins it; nothing is recorded or painted here.
    if (d.InPath()) {
        gdi::AddToPath(d, figures);
        return TRUE;
    }
    gdi::RecordShape(d, op, args, figures);
    std::vector<Figure> closed;
    // The scan conversion closes every polygon implicitly, so an open arc passed on would be
    // filled as if it were a chord.
    for (const Figure& f : figures)
        if (f.closed) closed.push_back(f);
    // The interior goes first so that the outline is painted over its edge. The false below keeps
    // the last pixel of an open figure such as an arc.
    gdi::FillFigures(d, closed, fillMode);
    gdi::StrokeFigures(d, thinOutline && ThinPen(d) ? *thinOutline : figures, false);
    return TRUE;
}

std::vector<QPointF> RoundCorners(const Box& b, double rx, double ry)
{
    // Four quarter ellipses joined by the straight edges, counter-clockwise from the right.
    std::vector<QPointF> pts;
    auto quarter = [&](double cx, double cy, double from) {
        // Both ends of each quarter are included, so the straight edges need no points of their
        // own. With zero radii the points collapse onto the box's corners and leave a plain
        // rectangle.
        const std::vector<QPointF> q = gdi::EllipsePoints(cx - rx, cy - ry, cx + rx, cy + ry, from, from + kPi / 2);
        pts.insert(pts.end(), q.begin(), q.end());
    };
    quarter(b.r - rx, b.t + ry, 0);
    quarter(b.l + rx, b.t + ry, kPi / 2);
    quarter(b.l + rx, b.b - ry, kPi);
    quarter(b.r - rx, b.b - ry, 3 * kPi / 2);
    return pts;
}

// Open is only stroked, Pie gets the centre as an extra first point, and Chord is closed from its
// last point to its first.
enum class ArcKind { Open, Pie, Chord };

BOOL ArcShape(HDC dc, const char* op, ArcKind kind, int left, int top, int right, int bottom, int xs, int ys, int xe,
              int ye)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    const Box b = DeviceBox(*d, left, top, right, bottom);
    const QPoint s = d->ToDevice(xs, ys), e = d->ToDevice(xe, ye);
    double a0 = gdi::EllipseAngle(b.l, b.t, b.r, b.b, s.x(), s.y());
    double a1 = gdi::EllipseAngle(b.l, b.t, b.r, b.b, e.x(), e.y());
    // The sign of the sweep carries the direction. From a0 = 0 to a1 = pi/2, counter-clockwise
    // stays a quarter turn, while clockwise lowers a1 to -3pi/2, three quarters the other way.
    // Equal angles give the full ellipse.
    if (d->Current().arcDirection == AD_CLOCKWISE) {
        if (a1 >= a0) a1 -= 2 * kPi;
    } else {
        if (a1 <= a0) a1 += 2 * kPi;
    }
    Figure f;
    f.points = gdi::EllipsePoints(b.l, b.t, b.r, b.b, a0, a1);
    const QPointF centre((b.l + b.r) / 2, (b.t + b.b) / 2);
    // Placed before the arc, the centre is joined to the start by the first segment and to the end
    // by the closing one, which makes both radii.
    if (kind == ArcKind::Pie) f.points.insert(f.points.begin(), centre);
    f.closed = kind != ArcKind::Open;
    // A thin outline: the ring's pixels between the rays, and the straight sides.
    Figure thin;
    thin.points = gdi::RingArc(gdi::EllipseRing(static_cast<int>(std::lround(b.l)), static_cast<int>(std::lround(b.t)),
                                                static_cast<int>(std::lround(b.r)), static_cast<int>(std::lround(b.b))),
                               centre.x(), centre.y(), QPointF(s), QPointF(e), d->Current().arcDirection != AD_CLOCKWISE);
    if (kind == ArcKind::Pie) thin.points.insert(thin.points.begin(), QPointF(std::floor(centre.x()), std::floor(centre.y())));
    thin.closed = kind != ArcKind::Open;
    const std::vector<Figure> outline{thin};
    // The recorded corners are the mapped arguments, without the box's - 1 or the pen's inset.
    const QPoint a = d->ToDevice(left, top), c = d->ToDevice(right, bottom);
    return Shape(*d, op, {a.x(), a.y(), c.x(), c.y(), s.x(), s.y(), e.x(), e.y()}, {f}, ALTERNATE, &outline);
}

}  // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    const Box b = DeviceBox(*d, left, top, right, bottom);
    Figure f;
    // The corners are the last pixels, and filling leaves out right and bottom edges: for (0, 0,
    // 10, 10) the brush covers 0 to 8 and the pen adds row and column 9. With a null pen those
    // stay unpainted.
    f.points = {QPointF(b.l, b.t), QPointF(b.r, b.t), QPointF(b.r, b.b), QPointF(b.l, b.b)};
    f.closed = true;
    const QPoint a = d->ToDevice(left, top), c = d->ToDevice(right, bottom);
    return Shape(*d, "Rectangle", {a.x(), a.y(), c.x(), c.y()}, {f}, ALTERNATE);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    const Box b = DeviceBox(*d, left, top, right, bottom);
    const double rx = std::min(std::abs(width) / 2.0, (b.r - b.l) / 2), ry = std::min(std::abs(height) / 2.0, (b.b - b.t) / 2);
    Figure f;
    // A box of no width has r one less than l, which makes the radius negative; it is raised to
    // zero.
    f.points = RoundCorners(b, std::max(rx, 0.0), std::max(ry, 0.0));
    f.closed = true;
    const QPoint a = d->ToDevice(left, top), c = d->ToDevice(right, bottom);
    return Shape(*d, "RoundRect", {a.x(), a.y(), c.x(), c.y(), width, height}, {f}, ALTERNATE);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    const Box b = DeviceBox(*d, left, top, right, bottom);
    Figure f;
    f.points = gdi::EllipsePoints(b.l, b.t, b.r, b.b, 0, 2 * kPi);
    // A full turn ends on its starting point, and closed already joins last to first, so the
    // repeat is dropped.
    f.points.pop_back();
    f.closed = true;
    Figure thin;
    thin.points = gdi::EllipseRing(static_cast<int>(std::lround(b.l)), static_cast<int>(std::lround(b.t)),
                                   static_cast<int>(std::lround(b.r)), static_cast<int>(std::lround(b.b)));
    thin.closed = true;
    const std::vector<Figure> outline{thin};
    const QPoint a = d->ToDevice(left, top), c = d->ToDevice(right, bottom);
    return Shape(*d, "Ellipse", {a.x(), a.y(), c.x(), c.y()}, {f}, ALTERNATE, &outline);
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    const INT counts[1] = {count};
    return PolyPolygon(dc, points, counts, 1);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !points || !counts || polygons < 1) return FALSE;
    std::vector<Figure> figures;
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
        // Figures are gathered before anything is drawn, so one bad count fails the whole call
        // with no partial drawing. Two points are accepted: they give an outline but no interior.
        if (counts[i] < 2) return FALSE;
        Figure f;
        for (int k = 0; k < counts[i]; ++k, ++at) {
            const QPoint p = d->ToDevice(points[at].x, points[at].y);
            f.points.emplace_back(p.x(), p.y());
        }
        f.closed = true;
        figures.push_back(std::move(f));
    }
    // By now at is the total number of points: counts {3, 4} record 7 and 2.
    return Shape(*d, polygons == 1 ? "Polygon" : "PolyPolygon", {static_cast<long>(at), polygons}, figures,
                 d->Current().polyFillMode);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return ArcShape(dc, "Arc", ArcKind::Open, left, top, right, bottom, xs, ys, xe, ye);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return ArcShape(dc, "Pie", ArcKind::Pie, left, top, right, bottom, xs, ys, xe, ye);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    return ArcShape(dc, "Chord", ArcKind::Chord, left, top, right, bottom, xs, ys, xe, ye);
}

int SetPolyFillMode(HDC dc, int mode)
{
    DeviceContext* d = gdi::DcOf(dc);
    // Both modes are nonzero, so a return of 0 can only mean failure. Only Polygon and PolyPolygon
    // read the mode; the other shapes pass ALTERNATE.
    if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
    const int previous = d->Current().polyFillMode;
    d->Current().polyFillMode = mode;
    return previous;
}

int GetPolyFillMode(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    return d ? d->Current().polyFillMode : 0;
}

int SetArcDirection(HDC dc, int direction)
{
    DeviceContext* d = gdi::DcOf(dc);
    // The direction stays in force for later Arc, Pie and Chord calls; 0 is no direction, so it
    // marks failure.
    if (!d || (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)) return 0;
    const int previous = d->Current().arcDirection;
    d->Current().arcDirection = direction;
    return previous;
}

int GetArcDirection(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    return d ? d->Current().arcDirection : 0;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return CLR_INVALID;
    const QPoint p = d->ToDevice(x, y);
    // Recorded before the clip test, so a pixel that falls outside is still noted.
    d->Record("SetPixel", {p.x(), p.y(), static_cast<long>(color)});
    gdi::Surface* s = d->Target();
    // The row is indexed directly below, so this test is the bound on p; it relies on the clip
    // lying within the surface.
    if (!s || !d->Clip().contains(p)) return CLR_INVALID;
    const uint32_t pixel = gdi::ColorToPixel(color);
    s->Line(p.y())[p.x()] = d->Monochrome() ? gdi::MonochromePixel(pixel) : pixel;
    // Returns the colour asked for, even on a monochrome surface. Clearing the top byte keeps it
    // apart from CLR_INVALID, which SetPixelV relies on.
    return color & 0x00FFFFFFu;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE : FALSE; }

COLORREF GetPixel(HDC dc, int x, int y)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return CLR_INVALID;
    const QPoint p = d->ToDevice(x, y);
    const gdi::Surface* s = d->Target();
    if (!s || !d->Clip().contains(p)) return CLR_INVALID;
    const uint32_t v = s->Line(p.y())[p.x()];
    // Surface pixels hold red in bits 16 to 23, but a COLORREF holds it in the low byte:
    // 0x00FF8000 is read back as 0x000080FF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
