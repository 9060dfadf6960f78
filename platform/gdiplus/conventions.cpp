/*
 * Translates GDI+ geometry and pen settings into Qt terms, and Qt paths back into GDI+ point and
 * type arrays, with free functions that keep no state between calls. Arcs and ellipses both end in
 * ParametricArc, which works in the ellipse's parameter, so ArcBeziers first converts its angles
 * with ParametricAngle. The curve builders return one start point followed by three points per
 * cubic, or an empty list when there is nothing to draw. Flattening halves cubics recursively, and
 * the integer conversions saturate, so extreme coordinates keep both bounded.
 */
#include "platform/gdiplus/conventions.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {
namespace conv {

namespace {

const double kConvPi = 3.14159265358979323846;
// Halvings of a curve at most (1024 segments), whatever the coordinates: huge curves from
// damaged input must not turn into millions of lines.
const int kMaxHalvings = 10;
// Arcs are cut into pieces of this much of the ellipse's parameter; a remainder within the
// slack of a whole piece is not a piece of its own.
const double kArcPiece = 90.0;
const double kArcSlack = 1e-6;

double Radians(double degrees) { return degrees * kConvPi / 180.0; }

}  // namespace

QTransform PixelOffset(PixelOffsetMode mode, bool antialiased)
{
    // Without antialiasing the shift is 1/64 smaller, so a coordinate exactly on a tie falls to
    // one definite side. The results are 0 or -0.015625 for the half modes and 0.5 or 0.484375 for
    // the others.
    const qreal tie = antialiased ? 0 : 1.0 / 64;
    const qreal offset = (mode == PixelOffsetModeHalf || mode == PixelOffsetModeHighQuality) ? 0 : 0.5;
    return QTransform::fromTranslate(offset - tie, offset - tie);
}

double ParametricAngle(double degrees, double a, double b)
{
    // Whole turns are set aside and added back, so the result keeps growing with the input and two
    // results can be subtracted to give a sweep. floor also handles negatives: -90 is turn -1 plus
    // 270. With a = 2 and b = 1, 45 degrees gives atan2(2, 1), about 63.43, and 405 gives about
    // 423.43.
    const double turns = std::floor(degrees / 360.0);
    const double r = degrees - 360.0 * turns;  // [0, 360)
    const double rad = Radians(r);
    double t = std::atan2(a * std::sin(rad), b * std::cos(rad)) * 180.0 / kConvPi;
    if (t < 0) t += 360.0;
    // atan2 keeps the quadrant for positive radii; only rounding at 0/360 can cross it.
    if (r < 90.0 && t > 270.0) t -= 360.0;
    return t + 360.0 * turns;
}

std::vector<PointF> ParametricArc(double cx, double cy, double a, double b, double t0, double t1)
{
    auto at = [&](double deg) {
        const double r = Radians(deg);
        return PointF(static_cast<REAL>(cx + a * std::cos(r)), static_cast<REAL>(cy + b * std::sin(r)));
    };
    std::vector<PointF> out;
    const double span = t1 - t0;
    // The negated test rejects NaN as well as a zero span. An infinite span must stop here too,
    // because the loop below would never reach its last piece.
    if (!(std::fabs(span) > 0) || !std::isfinite(span)) return out;
    const double step = span > 0 ? kArcPiece : -kArcPiece;
    out.push_back(at(t0));
    double u0 = t0;
    for (;;) {
        // Whole pieces from the start; what is left (up to a piece) comes last.
        const bool last = std::fabs(t1 - u0) <= kArcPiece + kArcSlack;
        // The last piece ends on t1 itself, so the arc's end gathers no rounding from the steps. A
        // span of 200 is cut into 90, 90 and 20.
        const double u1 = last ? t1 : u0 + step;
        // Length of the control arms for a cubic that follows the arc, about 0.5523 for a quarter
        // turn. It is negative when the sweep is, which turns the arms round without a separate
        // case.
        const double k = 4.0 / 3.0 * std::tan(Radians(u1 - u0) / 4.0);
        const double r0 = Radians(u0), r1 = Radians(u1);
        const double x0 = cx + a * std::cos(r0), y0 = cy + b * std::sin(r0);
        const double x3 = cx + a * std::cos(r1), y3 = cy + b * std::sin(r1);
        out.push_back(PointF(static_cast<REAL>(x0 - k * a * std::sin(r0)), static_cast<REAL>(y0 + k * b * std::cos(r0))));
        out.push_back(PointF(static_cast<REAL>(x3 + k * a * std::sin(r1)), static_cast<REAL>(y3 - k * b * std::cos(r1))));
        out.push_back(at(u1));
        if (last) break;
        u0 = u1;
    }
    return out;
}

std::vector<PointF> ArcBeziers(const RectF& box, REAL startAngle, REAL sweepAngle)
{
    const double a = box.Width / 2.0, b = box.Height / 2.0;
    const double sweep = std::clamp(static_cast<double>(sweepAngle), -360.0, 360.0);
    // clamp lets a NaN sweep through, so it is caught here, together with a start angle that is
    // not finite.
    if (sweep == 0 || !std::isfinite(sweep) || !std::isfinite(startAngle)) return {};
    const double t0 = ParametricAngle(startAngle, a, b);
    double t1 = ParametricAngle(static_cast<double>(startAngle) + sweep, a, b);
    // A full turn is set from t0 directly, so rounding in the two angle conversions can't leave a
    // gap or an extra sliver. Sweeps beyond 360 were clamped and arrive here as well.
    if (sweep == 360.0) t1 = t0 + 360.0;
    if (sweep == -360.0) t1 = t0 - 360.0;
    return ParametricArc(box.X + a, box.Y + b, a, b, t0, t1);
}

std::vector<PointF> EllipseBeziers(const RectF& box)
{
    const double a = box.Width / 2.0, b = box.Height / 2.0;
    // Four quarter pieces starting at the rightmost point, 13 points in all, the last returning to
    // the first.
    return ParametricArc(box.X + a, box.Y + b, a, b, 0, 360);
}

std::vector<PointF> CardinalBeziers(const PointF* p, int count, REAL tension, bool closed)
{
    std::vector<PointF> out;
    if (!p || count < 2) return out;
    // The tangent at a point is tension times the vector between its neighbours, and a cubic's
    // control point lies a third of the tangent away. For x = 0, 10, 20, open, with tension 0.5, k
    // is 1/6 and the first segment's controls are at about 1.67 and 6.67.
    const double k = static_cast<double>(tension) / 3.0;
    // Neighbours wrap round in a closed curve. In an open one an end point stands in for its own
    // missing neighbour.
    auto idx = [&](int i) {
        if (closed) return ((i % count) + count) % count;
        return std::clamp(i, 0, count - 1);
    };
    out.push_back(p[0]);
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const PointF& a = p[idx(i)];
        const PointF& b = p[idx(i + 1)];
        const PointF& before = p[idx(i - 1)];
        const PointF& after = p[idx(i + 2)];
        out.push_back(PointF(static_cast<REAL>(a.X + k * (b.X - before.X)), static_cast<REAL>(a.Y + k * (b.Y - before.Y))));
        out.push_back(PointF(static_cast<REAL>(b.X - k * (after.X - a.X)), static_cast<REAL>(b.Y - k * (after.Y - a.Y))));
        out.push_back(b);
    }
    return out;
}

std::vector<qreal> DashPattern(DashStyle style)
{
    // Lengths alternate between dash and gap, in pen widths as Qt counts them. Styles not listed
    // give an empty pattern.
    switch (style) {
    case DashStyleDash: return {3, 1};
    case DashStyleDot: return {1, 1};
    case DashStyleDashDot: return {3, 1, 1, 1};
    case DashStyleDashDotDot: return {3, 1, 1, 1, 1, 1};
    default: return {};
    }
}

Qt::PenJoinStyle QtJoin(LineJoin join)
{
    switch (join) {
    case LineJoinBevel: return Qt::BevelJoin;
    case LineJoinRound: return Qt::RoundJoin;
    case LineJoinMiterClipped: return Qt::MiterJoin;
    case LineJoinMiter:
    default: return Qt::SvgMiterJoin;
    }
}

Qt::PenCapStyle QtCap(LineCap cap)
{
    switch (cap) {
    case LineCapSquare:
    case LineCapSquareAnchor: return Qt::SquareCap;
    case LineCapRound:
    case LineCapRoundAnchor: return Qt::RoundCap;
    default: return Qt::FlatCap;
    }
}

qreal QtMiterLimit(LineJoin join, REAL gdiplusLimit)
{
    // Limits below 1 are raised to 1 before the halving, so 0 becomes 1, or 0.5 for
    // LineJoinMiterClipped, and 10 becomes 10 or 5. The halving belongs to the Qt::MiterJoin that
    // QtJoin picks for that join, so the two functions must change together.
    const qreal limit = std::max<qreal>(gdiplusLimit, 1);
    return join == LineJoinMiterClipped ? limit / 2.0 : limit;
}

QPainterPath ToQtPath(const std::vector<PointF>& points, const std::vector<BYTE>& types, FillMode mode)
{
    QPainterPath path;
    path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    const size_t n = std::min(points.size(), types.size());
    bool figureStart = true;
    for (size_t i = 0; i < n; ++i) {
        const QPointF p(points[i].X, points[i].Y);
        const BYTE kind = types[i] & PathPointTypePathTypeMask;
        BYTE flags = types[i];
        // The first point, and the one after a closed figure, opens a new figure whatever its type
        // says.
        if (figureStart || kind == PathPointTypeStart) {
            path.moveTo(p);
            figureStart = false;
        } else if (kind == PathPointTypeBezier && i + 2 < n) {
            // A Bezier point with fewer than two points after it fails the bound above and is
            // drawn as a line instead of reading past the end.
            path.cubicTo(p, QPointF(points[i + 1].X, points[i + 1].Y), QPointF(points[i + 2].X, points[i + 2].Y));
            i += 2;
            // The close mark of a curve sits on its third point, so the flags are read again
            // there.
            flags = types[i];
        } else {
            path.lineTo(p);
        }
        if (flags & PathPointTypeCloseSubpath) {
            path.closeSubpath();
            figureStart = true;
        }
    }
    return path;
}

void FromQtPath(const QPainterPath& path, std::vector<PointF>* points, std::vector<BYTE>* types)
{
    const int n = path.elementCount();
    // Output is appended, so both vectors must have equal length on entry; figure indexes the
    // current figure's first point.
    size_t figure = points->size();
    auto endFigure = [&]() {
        // Qt closes a figure by returning to its first point; GDI+ marks the last point.
        const size_t count = points->size() - figure;
        if (count >= 3 && (*types)[points->size() - 1] == PathPointTypeLine &&
            (*points)[points->size() - 1].Equals((*points)[figure])) {
            // Move (0,0), lines to (10,0), (10,10) and (0,0) become three points, the last one
            // marked closed. Figures of fewer than three points, or whose last element is a curve,
            // stay unmarked.
            points->pop_back();
            types->pop_back();
            types->back() |= PathPointTypeCloseSubpath;
        }
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const PointF p(static_cast<REAL>(e.x), static_cast<REAL>(e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Must run before figure moves on, since it compares against the old figure's start.
            // The final figure has no move after it and is ended below the loop.
            if (i > 0) endFigure();
            figure = points->size();
            points->push_back(p);
            types->push_back(PathPointTypeStart);
            break;
        case QPainterPath::LineToElement:
            points->push_back(p);
            types->push_back(PathPointTypeLine);
            break;
        case QPainterPath::CurveToElement:
        case QPainterPath::CurveToDataElement:
            points->push_back(p);
            types->push_back(PathPointTypeBezier);
            break;
        }
    }
    if (n > 0) endFigure();
}

namespace {

int Saturate(double v)
{
    // Converting a NaN or an out-of-range double to int is undefined behaviour, so these cases are
    // settled before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int RoundToInt(double v) { return Saturate(std::floor(v + 0.5)); }
int FloorToInt(double v) { return Saturate(std::floor(v)); }
int CeilToInt(double v) { return Saturate(std::ceil(v)); }

QRect PixelsWithin(const QRectF& r, const QRect& bounds)
{
    const QRect grown = bounds.adjusted(-1, -1, 1, 1);
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return grown;
    // Clipping comes before the conversion to integers, so huge rectangles stay within the grown
    // bounds.
    const QRectF limited = r.intersected(QRectF(grown));
    if (limited.isEmpty()) return QRect();
    const int left = FloorToInt(limited.left()), top = FloorToInt(limited.top());
    // QRect's corner constructor includes both corners, hence the -1: a span from 1.2 to 3.5
    // covers pixels 1 to 3.
    return QRect(QPoint(left, top), QPoint(CeilToInt(limited.right()) - 1, CeilToInt(limited.bottom()) - 1)).intersected(grown);
}

namespace {

// How far the control points lie from the chord's points at one and two thirds, where
// they would put a straight line.
qreal ControlDistance(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3)
{
    const QPointF third = (p3 - p0) / 3;
    const QPointF d1 = p1 - (p0 + third), d2 = p2 - (p3 - third);
    // The curve strays from its chord by at most three quarters of this distance, so comparing it
    // with the flatness errs on the fine side.
    return std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
}

void Halve(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, qreal flatness, int depth,
           std::vector<QPointF>* out)
{
    const qreal d = ControlDistance(p0, p1, p2, p3);
    // Only the end point is written, because the start was written by the previous piece or is
    // already held by the caller. A distance that is not finite stops at once, as halving would
    // not mend it.
    if (depth >= kMaxHalvings || !std::isfinite(d) || d <= flatness) {
        out->push_back(p3);
        return;
    }
    // de Casteljau at t = 1/2.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF ab = (a + b) / 2, bc = (b + c) / 2, mid = (ab + bc) / 2;
    // The first half must go first to keep the points in order along the curve.
    Halve(p0, a, ab, mid, flatness, depth + 1, out);
    Halve(mid, bc, c, p3, flatness, depth + 1, out);
}

}  // namespace

void FlattenBezier(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, qreal flatness,
                   std::vector<QPointF>* out)
{
    // A flatness of zero, below zero or NaN falls back to kFlatness. The start point p0 is not
    // appended.
    Halve(p0, p1, p2, p3, flatness > 0 ? flatness : kFlatness, 0, out);
}

QPainterPath Flattened(const QPainterPath& path, qreal flatness)
{
    QPainterPath out;
    out.setFillRule(path.fillRule());
    const int n = path.elementCount();
    std::vector<QPointF> pts;
    QPointF current;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            out.moveTo(e);
            current = e;
        } else if (e.type == QPainterPath::LineToElement) {
            out.lineTo(e);
            current = e;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
            const QPointF c1 = e, c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            // FlattenBezier appends, so the reused buffer has to be emptied for each curve.
            pts.clear();
            FlattenBezier(current, c1, c2, end, flatness, &pts);
            for (const QPointF& q : pts) out.lineTo(q);
            current = end;
            // Skips the two data elements already used as the second control point and the end.
            i += 2;
        }
    }
    return out;
}

}  // namespace conv
}  // namespace Gdiplus
