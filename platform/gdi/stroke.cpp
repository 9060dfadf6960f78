/*
 * Paints the outlines and interiors of Figures and supplies the curve points they are built from.
 * StrokeFigures takes one of two ways by pen width: thin pens are stepped pixel by pixel with a
 * running style pattern, while wide pens become an outline path that is scan converted like a
 * fill. FillFigures scans its polygons with the brush. Both limit their work to the clip's
 * bounding box before painting. The ellipse functions share one convention, angles growing
 * counter-clockwise on the screen, so sines are subtracted from y.
 */
#include "platform/gdi/stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainterPathStroker>

#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/mix.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/raster.h"

namespace gdi {

namespace {

const double kStrokePi = 3.14159265358979323846;

// On and off runs of the thin styled pens, in pixels.
std::vector<int> StylePattern(UINT style)
{
    // Even entries are lit and odd ones are gaps, so PS_DASH repeats every 24 pixels. A solid pen
    // gets an empty pattern, which LinePixels treats as always lit.
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

// The pixels of a line from a to b (whole numbers), b left out; each pixel goes to on or
// off by the style pattern, which runs on from the previous segment.
void LinePixels(QPoint a, QPoint b, const std::vector<int>& pattern, int* phase, std::vector<QPoint>* on,
                std::vector<QPoint>* off)
{
    int x = a.x(), y = a.y();
    // Bresenham's line with dy kept negative, so one error term serves all directions. From (0, 0)
    // to (4, 2) it starts at err 2 and yields (0, 0), (1, 1), (2, 1), (3, 2).
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    int period = 0;
    for (int v : pattern) period += v;
    // Stops on reaching b without emitting it, so joined segments do not paint their shared pixel
    // twice. Equal ends emit nothing.
    while (x != b.x() || y != b.y()) {
        bool lit = true;
        if (period > 0) {
            // Walks the runs to find the one holding this step: for PS_DASH at phase 20, the run
            // of 18 leaves 2, which falls in the gap of 6.
            int p = *phase % period;
            for (size_t i = 0; i < pattern.size(); ++i) {
                if (p < pattern[i]) {
                    lit = i % 2 == 0;
                    break;
                }
                p -= pattern[i];
            }
            *phase = (*phase + 1) % period;
        }
        (lit ? on : off)->push_back(QPoint(x, y));
        // Taken once before either step, so both tests see the same error and a diagonal move can
        // change x and y together.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Liang-Barsky: limits the segment a-b to r; false when none of it is inside. t0 is where
// the kept part starts along the segment (0..1).
bool ClipSegment(QPointF* a, QPointF* b, const QRectF& r, double* t0)
{
    const double dx = b->x() - a->x(), dy = b->y() - a->y();
    double lo = 0, hi = 1;
    // Negative p means the segment is entering past that side and can raise lo; positive means
    // leaving and can lower hi. From (-10, 5) to (30, 5) against x 0 to 20, lo is 0.25 and hi
    // 0.75, leaving (0, 5) to (20, 5).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a->x() - r.left(), r.right() - a->x(), a->y() - r.top(), r.bottom() - a->y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is wholly outside or not limited by it, and dividing
        // would be by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        if (lo > hi) return false;
    }
    // Saved because *a is overwritten before *b is worked out from it.
    const QPointF start = *a;
    *a = start + QPointF(dx, dy) * lo;
    *b = start + QPointF(dx, dy) * hi;
    *t0 = lo;
    return true;
}

QPoint Pixel(const QPointF& p)
{
    // Clamping before rounding keeps far-off coordinates within int, with room for the differences
    // LinePixels takes.
    const double far = 1 << 24;
    return QPoint(static_cast<int>(std::lround(std::clamp(p.x(), -far, far))),
                  static_cast<int>(std::lround(std::clamp(p.y(), -far, far))));
}

std::vector<QPolygonF> Shifted(const std::vector<QPolygonF>& polygons)
{
    // Whole numbers name pixels; the scan converter samples centres at + 0.5.
    std::vector<QPolygonF> out = polygons;
    for (QPolygonF& p : out) p.translate(0.5, 0.5);
    return out;
}

// Only the bounding box: pixels inside it but outside an irregular clip still reach the paint
// calls.
QRect Limit(const DeviceContext& dc) { return dc.Clip().boundingRect(); }

}  // namespace

QPainterPath FiguresPath(const std::vector<Figure>& figures)
{
    QPainterPath path;
    for (const Figure& f : figures) {
        if (f.points.empty()) continue;
        path.moveTo(f.points.front());
        for (size_t i = 1; i < f.points.size(); ++i) path.lineTo(f.points[i]);
        if (f.closed) path.closeSubpath();
    }
    return path;
}

std::vector<Figure> PathFigures(const QPainterPath& path)
{
    std::vector<Figure> out;
    // Curves come back flattened to line points, so the result holds straight segments only.
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    for (const QPolygonF& poly : polygons) {
        Figure f;
        f.points.assign(poly.begin(), poly.end());
        // Qt closes a figure by returning to its first point.
        if (f.points.size() > 2 && f.points.front() == f.points.back()) {
            // The repeated point is replaced by the closed flag: a square arrives as five points
            // and leaves as four.
            f.points.pop_back();
            f.closed = true;
        }
        out.push_back(std::move(f));
    }
    return out;
}

QPainterPath WidenedPath(const QPainterPath& path, int width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(width, 1));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCurveThreshold(0.25);
    QPainterPath out = stroker.createStroke(path);
    // A stroke's outline overlaps itself at joins and crossings; the odd-even rule would leave
    // holes there.
    out.setFillRule(Qt::WindingFill);
    return out;
}

void StrokeFigures(DeviceContext& dc, const std::vector<Figure>& figures, bool excludeLastPixel)
{
    const Pen* pen = dc.SelectedPen();
    if (!pen || pen->IsNull() || !dc.Target()) return;
    const LOGPEN& log = pen->Log();
    const uint32_t color = ColorToPixel(log.lopnColor);
    if (log.lopnWidth.x <= 1) {
        // Thin pens: pixel by pixel, styles running on from segment to segment.
        const std::vector<int> pattern = StylePattern(log.lopnStyle);
        // Gathered over all the figures, with phase kept outside the loop, so the style also runs
        // on from one figure to the next.
        std::vector<QPoint> on, off;
        int phase = 0;
        int period = 0;
        for (int v : pattern) period += v;
        // Segments reaching far beyond the clip are cut to it first, so that no line steps
        // through millions of pixels nobody sees.
        const QRectF reach = QRectF(Limit(dc)).adjusted(-2, -2, 2, 2);
        for (const Figure& f : figures) {
            if (f.points.empty()) continue;
            std::vector<QPoint> pts;
            for (const QPointF& p : f.points) {
                const QPoint q = Pixel(p);
                // Closely sampled curve points often round to the same pixel; dropping repeats
                // leaves no empty segments.
                if (pts.empty() || pts.back() != q) pts.push_back(q);
            }
            // Closing adds a real segment back to the start. As each segment omits its end, the
            // starting pixel is still painted once.
            if (f.closed && pts.size() > 1 && pts.front() != pts.back()) pts.push_back(pts.front());
            // A figure that shrinks to one pixel has no segments, so its dot is added here; an
            // open one is left out when the last pixel is excluded.
            if (pts.size() == 1) {
                if (!excludeLastPixel || f.closed) on.push_back(pts.front());
                continue;
            }
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                QPointF a = pts[i], b = pts[i + 1];
                if (reach.contains(a) && reach.contains(b)) {
                    LinePixels(pts[i], pts[i + 1], pattern, &phase, &on, &off);
                    continue;
                }
                // Measured before ClipSegment moves the ends. The longer axis is the number of
                // pixels LinePixels would step through.
                const double steps = std::max(std::fabs(b.x() - a.x()), std::fabs(b.y() - a.y()));
                double t0 = 0;
                const bool visible = ClipSegment(&a, &b, reach, &t0);
                // The part cut off before the visible start still uses up the pattern, so dashes
                // do not slide as the clip moves: 250 skipped steps of PS_DASH from phase 0 give
                // 250 % 24 = 10, still in the lit run. This has to come before the drawing below.
                if (period > 0) phase = static_cast<int>((phase + static_cast<long long>(std::llround(t0 * steps))) % period);
                if (visible) LinePixels(Pixel(a), Pixel(b), pattern, &phase, &on, &off);
            }
            // Puts back the end pixel that LinePixels left out. A closed figure has none, since
            // its end is its start.
            if (!excludeLastPixel && !f.closed) on.push_back(pts.back());
        }
        PaintPixels(dc, on, color);
        // Gaps take the background colour only in OPAQUE mode; otherwise what lies under them
        // stays.
        if (!off.empty() && dc.Current().bkMode == OPAQUE) PaintPixels(dc, off, ColorToPixel(dc.Current().bkColor));
        return;
    }
    // Wide pens are solid with round ends and joins.
    const QPainterPath outline = WidenedPath(FiguresPath(figures), log.lopnWidth.x);
    // Polygons carry no fill rule of their own, so winding is named again here.
    PaintSpans(dc, ScanPolygons(Shifted(PathPolygons(outline)), Qt::WindingFill, Limit(dc)), color);
}

void FillFigures(DeviceContext& dc, const std::vector<Figure>& figures, int fillMode)
{
    const Brush* brush = dc.SelectedBrush();
    if (!brush || brush->IsNull() || !dc.Target()) return;
    std::vector<QPolygonF> polygons;
    // Fewer than three points enclose nothing. The closed flag is not looked at, so callers leave
    // out figures that should stay unfilled.
    for (const Figure& f : figures)
        if (f.points.size() > 2) polygons.emplace_back(QPolygonF(QVector<QPointF>(f.points.begin(), f.points.end())));
    const Qt::FillRule rule = fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill;  // WINDING is 2
    // All the polygons are scanned together, so the rule works across them: where two overlap,
    // alternate leaves a hole.
    PaintSpans(dc, ScanPolygons(Shifted(polygons), rule, Limit(dc)), *brush);
}

std::vector<QPointF> EllipsePoints(double left, double top, double right, double bottom, double a0, double a1)
{
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double a = std::fabs(right - left) / 2, b = std::fabs(bottom - top) / 2;
    // The larger radius sets the step for the whole curve. With r = 50 the step is 2 *
    // acos(0.995), about 0.2, so a full turn takes 32 steps and returns 33 points.
    const double r = std::max(a, b);
    // Steps of equal angle whose chords stay within a quarter pixel of the curve.
    double step = r > 0.25 ? 2 * std::acos(std::max(-1.0, 1 - 0.25 / r)) : kStrokePi / 2;
    // Caps a full turn at 6284 steps; it takes over at radii of about two million.
    step = std::max(step, 1e-3);
    const double span = a1 - a0;
    // The absolute value allows clockwise sweeps, which are negative. At least one step means a
    // zero sweep still returns two equal points.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(span) / step)));
    std::vector<QPointF> out;
    out.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = a0 + span * i / n;
        out.emplace_back(cx + a * std::cos(t), cy - b * std::sin(t));
    }
    return out;
}

std::vector<QPointF> EllipseRing(int left, int top, int right, int bottom)
{
    const double l = left, t = top, r = right, btm = bottom;
    const double cx = (l + r) / 2, cy = (t + btm) / 2;
    const double a = (r - l) / 2, b = (btm - t) / 2;
    // Callers get sparse corner points here instead of adjacent pixels.
    if (std::max(a, b) > 8192) {
        // Too big to walk pixel by pixel: corner points, joined by lines when drawn.
        std::vector<QPointF> out;
        for (const QPointF& p : EllipsePoints(left, top, right, bottom, 0, 2 * kStrokePi))
            out.emplace_back(std::floor(p.x() + 0.5), std::floor(p.y() + 0.5));
        out.pop_back();
        return out;
    }
    // The upper-right quarter, sampled so finely that neighbours are adjacent pixels.
    std::vector<QPoint> quarter;
    // Gives samples no more than a quarter pixel apart along the curve.
    const int n = std::max(4, static_cast<int>(std::ceil(std::max(a, b) * kStrokePi)) * 2);
    for (int i = 0; i <= n; ++i) {
        const double t = kStrokePi / 2 * i / n;
        // Halves round right and up, towards this quarter's outside, so mirroring stays even: in
        // the box (0, 0) - (9, 9) the first pixel is (9, 4), and its mirror below is (9, 5).
        const QPoint p(static_cast<int>(std::floor(cx + a * std::cos(t) + 0.5)),
                       static_cast<int>(std::ceil(cy - b * std::sin(t) - 0.5)));
        if (quarter.empty() || quarter.back() != p) quarter.push_back(p);
    }
    // The other quarters mirror it exactly (left + right and top + bottom are whole).
    const int64_t mx = static_cast<int64_t>(left) + right, my = static_cast<int64_t>(top) + bottom;
    std::vector<QPoint> ring = quarter;
    // Every other quarter is walked backwards, so the ring runs on unbroken counter-clockwise:
    // right to top, top to left, left to bottom, bottom to right.
    for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) ring.emplace_back(static_cast<int>(mx - it->x()), it->y());
    for (const QPoint& p : quarter) ring.emplace_back(static_cast<int>(mx - p.x()), static_cast<int>(my - p.y()));
    for (auto it = quarter.rbegin(); it != quarter.rend(); ++it) ring.emplace_back(it->x(), static_cast<int>(my - it->y()));
    std::vector<QPointF> out;
    // Quarters can share a pixel on an axis, as at x = 4 in a box from 0 to 8, and a styled pen
    // would otherwise count it twice.
    for (const QPoint& p : ring)
        if (out.empty() || out.back() != QPointF(p)) out.emplace_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

std::vector<QPointF> RingArc(const std::vector<QPointF>& ring, double cx, double cy, QPointF start, QPointF end,
                             bool counterClockwise)
{
    std::vector<QPointF> out;
    if (ring.empty()) return out;
    // True angles of the rays, from 0 up to a full turn, not the curve parameter EllipseAngle
    // returns; ring pixels and end points are measured alike.
    auto angle = [&](const QPointF& p) {
        double t = std::atan2(-(p.y() - cy), p.x() - cx);
        return t < 0 ? t + 2 * kStrokePi : t;
    };
    double a0 = angle(start), a1 = angle(end);
    // A clockwise arc covers the same pixels as the counter-clockwise one with its ends exchanged;
    // the reversal at the end restores the drawing order.
    if (!counterClockwise) std::swap(a0, a1);
    double span = a1 - a0;
    if (span <= 0) span += 2 * kStrokePi;
    // Ring pixels by their angle past the start, counter-clockwise.
    std::vector<std::pair<double, QPointF>> chosen;
    for (const QPointF& p : ring) {
        double past = angle(p) - a0;
        // Wraps arcs that cross angle zero: with the start at 350 degrees, a pixel at 10 degrees
        // is 20 past it.
        if (past < 0) past += 2 * kStrokePi;
        if (past <= span + 1e-9) chosen.emplace_back(past, p);
    }
    // The ring starts near angle zero, so an arc crossing it is picked up in two pieces; sorting
    // by distance from the start joins them.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& c : chosen) out.push_back(c.second);
    if (!counterClockwise) std::reverse(out.begin(), out.end());
    return out;
}

double EllipseAngle(double left, double top, double right, double bottom, double x, double y)
{
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double a = std::fabs(right - left) / 2, b = std::fabs(bottom - top) / 2;
    const double theta = std::atan2(-(y - cy), x - cx);  // counter-clockwise on the screen
    // Turns the ray's angle into the parameter EllipsePoints expects, which differs unless the
    // radii match. With radii 20 and 10, a 45 degree ray gives about 63.4 degrees, whose point
    // (8.94, 8.94) from the centre lies on that ray.
    return std::atan2(a * std::sin(theta), b * std::cos(theta));
}

}  // namespace gdi
