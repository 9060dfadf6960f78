/*
 * Builds, edits and measures a path held as two parallel arrays, a point and a type byte for each
 * position, which must stay equally long. Open shapes go through Continue, which extends the
 * current figure, and most closed ones through Closed, which writes a figure of its own;
 * newFigure_ carries between calls whether the next open segment starts afresh. Integer and
 * single-coordinate overloads convert and forward to the PointF or RectF versions. Flatten, Widen
 * and Reverse build new arrays and swap them in, while bounds and hit tests work on the Qt path
 * made by ToQt.
 */
#include "platform/gdiplus/path.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/font.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/pen.h"
#include "platform/gdiplus/stroke.h"
#include "platform/gdiplus/text.h"

namespace Gdiplus {

namespace {

// A negative count gives an empty vector, so callers may convert first and leave the count check
// to the PointF version. A null pointer with a positive count must be refused before.
std::vector<PointF> PathToF(const Point* p, INT count)
{
    std::vector<PointF> out;
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (INT i = 0; i < count; ++i) out.push_back(PointF(p[i]));
    return out;
}

// NaN fails the comparisons with zero, so it is refused along with zero, negative and infinite
// sizes. The position is not looked at.
bool ValidBox(REAL w, REAL h) { return w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h); }

}  // namespace

GraphicsPath::GraphicsPath(FillMode fillMode) : fillMode_(fillMode) {}

GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode) : fillMode_(fillMode)
{
    Adopt(points, types, count);
}

GraphicsPath::GraphicsPath(const Point* points, const BYTE* types, INT count, FillMode fillMode) : fillMode_(fillMode)
{
    if (!points || count < 0) {
        last_ = InvalidParameter;
        return;
    }
    const std::vector<PointF> f = PathToF(points, count);
    Adopt(f.data(), types, count);
}

// Checks that Bezier points come in threes and that the last point is not a lone start. Start,
// Bezier, Bezier, Bezier passes; Start, Bezier, Bezier, Line fails because the run is 2 when the
// line arrives.
bool GraphicsPath::ValidData(const BYTE* types, INT count)
{
    if (!types || count <= 0) return false;
    if ((types[count - 1] & PathPointTypePathTypeMask) == PathPointTypeStart) return false;
    INT run = 0;  // Bezier points in a row
    for (INT i = 0; i < count; ++i) {
        // The close and marker flags share the byte with the kind, so they are masked off before
        // comparing.
        const BYTE kind = types[i] & PathPointTypePathTypeMask;
        if (kind == PathPointTypeBezier) {
            ++run;
            continue;
        }
        if (run % 3 != 0) return false;
        run = 0;
        if (kind != PathPointTypeStart && kind != PathPointTypeLine) return false;
        if (i == 0 && kind != PathPointTypeStart) return false;
    }
    // A run that reaches the end of the array has had no later point to check it.
    return run % 3 == 0;
}

// Nothing is stored unless the whole input is valid, so a constructor given bad data leaves an
// empty path and the status.
void GraphicsPath::Adopt(const PointF* points, const BYTE* types, INT count)
{
    if (!points || !ValidData(types, count)) {
        last_ = InvalidParameter;
        return;
    }
    points_.assign(points, points + count);
    types_.assign(types, types + count);
    // If the last point closes its figure, the next segment starts a new one; otherwise it
    // continues the adopted figure.
    newFigure_ = (types[count - 1] & PathPointTypeCloseSubpath) != 0;
}

Status GraphicsPath::Reset()
{
    points_.clear();
    types_.clear();
    newFigure_ = true;
    // The fill mode goes back to alternate even for a path constructed as winding. The last status
    // is not touched.
    fillMode_ = FillModeAlternate;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    if (fillMode != FillModeAlternate && fillMode != FillModeWinding) return Fail(InvalidParameter);
    fillMode_ = fillMode;
    return Ok;
}

Status GraphicsPath::StartFigure()
{
    // Only the flag changes, so repeated calls leave no empty figures behind.
    newFigure_ = true;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    // Closing is a flag on the figure's last point; no point is added for the closing side. An
    // empty path has nothing to flag.
    if (!types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
    newFigure_ = true;
    return Ok;
}

Status GraphicsPath::CloseAllFigures()
{
    for (size_t i = 0; i < types_.size(); ++i) {
        // A figure ends where the next point is a start or where the array ends.
        const bool last = i + 1 == types_.size() || (types_[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        if (last) types_[i] |= PathPointTypeCloseSubpath;
    }
    newFigure_ = true;
    return Ok;
}

Status GraphicsPath::SetMarker()
{
    // The marker is added to the last point's byte beside its kind and close flag, so the outline
    // does not change.
    if (!types_.empty()) types_.back() |= PathPointTypePathMarker;
    return Ok;
}

Status GraphicsPath::ClearMarkers()
{
    for (BYTE& t : types_) t &= static_cast<BYTE>(~PathPointTypePathMarker);
    return Ok;
}

// Appends to the open figure, or starts one if there is none. With a figure ending at (10,0), a
// line from (10,0) to (10,10) adds one point, while a line from (20,0) to (30,0) adds two, the
// first being a connecting line.
void GraphicsPath::Continue(const PointF* p, size_t count, BYTE kind)
{
    if (count == 0) return;
    size_t first = 0;
    if (newFigure_ || points_.empty()) {
        points_.push_back(p[0]);
        types_.push_back(PathPointTypeStart);
        newFigure_ = false;
        first = 1;
    } else if (points_.back().Equals(p[0])) {
        // Continuing from the very point the figure ends at: no connecting segment.
        first = 1;
    }
    for (size_t i = first; i < count; ++i) {
        points_.push_back(p[i]);
        // Index 0 gets here only as a connection from the figure's end. It must be a line even for
        // curves, or the Bezier points would no longer come in threes.
        types_.push_back(i == 0 ? static_cast<BYTE>(PathPointTypeLine) : kind);
    }
}

// Writes a complete figure whatever came before. A figure still open is left unclosed, and later
// segments cannot extend it.
void GraphicsPath::Closed(const PointF* p, size_t count, BYTE kind)
{
    if (count == 0) return;
    points_.push_back(p[0]);
    types_.push_back(PathPointTypeStart);
    for (size_t i = 1; i < count; ++i) {
        points_.push_back(p[i]);
        types_.push_back(kind);
    }
    types_.back() |= PathPointTypeCloseSubpath;
    newFigure_ = true;
}

Status GraphicsPath::AddLine(const PointF& a, const PointF& b)
{
    // Starting a new figure stores both points even if they are equal, so a line of no length is
    // kept.
    const PointF p[2] = {a, b};
    Continue(p, 2, PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return AddLine(PointF(x1, y1), PointF(x2, y2)); }
Status GraphicsPath::AddLine(const Point& a, const Point& b) { return AddLine(PointF(a), PointF(b)); }
Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2)
{
    return AddLine(PointF(static_cast<REAL>(x1), static_cast<REAL>(y1)), PointF(static_cast<REAL>(x2), static_cast<REAL>(y2)));
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    // One point is enough: it starts a figure, or is joined to the open one by a line.
    if (!points || count < 1) return Fail(InvalidParameter);
    Continue(points, static_cast<size_t>(count), PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count < 1) return Fail(InvalidParameter);
    const std::vector<PointF> f = PathToF(points, count);
    return AddLines(f.data(), count);
}

Status GraphicsPath::AddArc(const RectF& r, REAL start, REAL sweep)
{
    if (!ValidBox(r.Width, r.Height) || !std::isfinite(start) || !std::isfinite(sweep)) return Fail(InvalidParameter);
    const std::vector<PointF> b = conv::ArcBeziers(r, start, sweep);
    // An arc that gives no points leaves the path as it is; otherwise a line joins the open figure
    // to the arc's start where the two differ.
    Continue(b.data(), b.size(), PathPointTypeBezier);
    // Only a sweep beyond a full turn closes the figure; exactly 360 leaves it open. Without the
    // test for an empty arc, this would close the figure that was there before.
    if (!b.empty() && std::fabs(sweep) > 360) CloseFigure();
    return Ok;
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    return AddArc(RectF(x, y, w, h), start, sweep);
}
Status GraphicsPath::AddArc(const Rect& r, REAL start, REAL sweep) { return AddArc(RectF(r), start, sweep); }
Status GraphicsPath::AddArc(INT x, INT y, INT w, INT h, REAL start, REAL sweep)
{
    return AddArc(RectF(Rect(x, y, w, h)), start, sweep);
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    // After a connecting line the four points are stored as one line and three Bezier points,
    // otherwise p1 is the start or already there.
    const PointF p[4] = {p1, p2, p3, p4};
    Continue(p, 4, PathPointTypeBezier);
    // A Bezier whose start joins the figure keeps its three curve points as such.
    return Ok;
}

Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}
Status GraphicsPath::AddBezier(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    return AddBezier(PointF(p1), PointF(p2), PointF(p3), PointF(p4));
}
Status GraphicsPath::AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4)
{
    return AddBezier(Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4));
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count)
{
    // One start and three points for each curve: 4, 7 or 10 points are accepted, 5 or 6 are not.
    if (!points || count < 4 || (count - 1) % 3 != 0) return Fail(InvalidParameter);
    Continue(points, static_cast<size_t>(count), PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddBeziers(const Point* points, INT count)
{
    // The count is checked by the PointF version, as the conversion copes with zero and negative
    // counts.
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = PathToF(points, count);
    return AddBeziers(f.data(), count);
}

Status GraphicsPath::AddCurve(const PointF* points, INT count) { return AddCurve(points, count, conv::kDefaultTension); }

Status GraphicsPath::AddCurve(const PointF* points, INT count, REAL tension)
{
    if (!points || count < 2) return Fail(InvalidParameter);
    // All count - 1 segments between the points are asked for.
    return AddCurve(points, count, 0, count - 1, tension);
}

Status GraphicsPath::AddCurve(const PointF* points, INT count, INT offset, INT segments, REAL tension)
{
    if (!points || count < 2 || offset < 0 || segments < 1 || offset + segments > count - 1)
        return Fail(InvalidParameter);
    // The whole list shapes the tangents; only the asked segments are added.
    const std::vector<PointF> all = conv::CardinalBeziers(points, count, tension, false);
    // Neighbouring segments share an end point, so segment k starts at index 3 * k. For 5 points
    // with offset 1 and 2 segments, from is 3 and n is 7, which covers indices 3 to 9 of the 13 in
    // the list.
    const size_t from = static_cast<size_t>(offset) * 3;
    const size_t n = static_cast<size_t>(segments) * 3 + 1;
    Continue(all.data() + from, n, PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddCurve(const Point* points, INT count)
{
    return AddCurve(points, count, conv::kDefaultTension);
}

Status GraphicsPath::AddCurve(const Point* points, INT count, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = PathToF(points, count);
    return AddCurve(f.data(), count, tension);
}

Status GraphicsPath::AddCurve(const Point* points, INT count, INT offset, INT segments, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = PathToF(points, count);
    return AddCurve(f.data(), count, offset, segments, tension);
}

Status GraphicsPath::AddClosedCurve(const PointF* points, INT count)
{
    return AddClosedCurve(points, count, conv::kDefaultTension);
}

Status GraphicsPath::AddClosedCurve(const PointF* points, INT count, REAL tension)
{
    // A closed curve needs one point more than an open one, which accepts two.
    if (!points || count < 3) return Fail(InvalidParameter);
    const std::vector<PointF> b = conv::CardinalBeziers(points, count, tension, true);
    // The curve is always a figure of its own, even when another one is open.
    Closed(b.data(), b.size(), PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddClosedCurve(const Point* points, INT count)
{
    return AddClosedCurve(points, count, conv::kDefaultTension);
}

Status GraphicsPath::AddClosedCurve(const Point* points, INT count, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = PathToF(points, count);
    return AddClosedCurve(f.data(), count, tension);
}

Status GraphicsPath::AddRectangle(const RectF& r)
{
    // Zero, negative and non-finite sizes all return Ok without a figure, where AddArc reports
    // InvalidParameter for the same box.
    if (!ValidBox(r.Width, r.Height)) return Ok;  // an empty rectangle adds nothing
    // The corners run clockwise on a screen with y down. The fourth side comes from the close
    // flag, so the first corner is not repeated.
    const PointF p[4] = {PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y), PointF(r.X + r.Width, r.Y + r.Height),
                         PointF(r.X, r.Y + r.Height)};
    Closed(p, 4, PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddRectangle(const Rect& r) { return AddRectangle(RectF(r)); }

Status GraphicsPath::AddRectangles(const RectF* rects, INT count)
{
    if (!rects || count < 0) return Fail(InvalidParameter);
    // A count of zero is accepted, and rectangles without a size are skipped without stopping the
    // rest.
    for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddRectangles(const Rect* rects, INT count)
{
    if (!rects || count < 0) return Fail(InvalidParameter);
    for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& r)
{
    // Any finite box: a negative width or height mirrors the ellipse, zero flattens it.
    if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(r.Width) || !std::isfinite(r.Height))
        return Fail(InvalidParameter);
    const std::vector<PointF> b = conv::EllipseBeziers(r);
    Closed(b.data(), b.size(), PathPointTypeBezier);
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) { return AddEllipse(RectF(x, y, w, h)); }
Status GraphicsPath::AddEllipse(const Rect& r) { return AddEllipse(RectF(r)); }
Status GraphicsPath::AddEllipse(INT x, INT y, INT w, INT h) { return AddEllipse(RectF(Rect(x, y, w, h))); }

Status GraphicsPath::AddPie(const RectF& r, REAL start, REAL sweep)
{
    // Negative sizes are let through because they are mirrored below; zero is refused, unlike in
    // AddEllipse.
    if (r.Width == 0 || r.Height == 0 || !std::isfinite(r.Width) || !std::isfinite(r.Height) ||
        !std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(start) || !std::isfinite(sweep))
        return Fail(InvalidParameter);
    // A negative width or height mirrors the pie of the box made positive about its centre.
    const RectF box(std::min(r.X, r.X + r.Width), std::min(r.Y, r.Y + r.Height), std::fabs(r.Width),
                    std::fabs(r.Height));
    std::vector<PointF> p;
    // The centre is the figure's start, so that the first radius is a line and the close flag
    // draws the second.
    p.push_back(PointF(box.X + box.Width / 2, box.Y + box.Height / 2));
    std::vector<PointF> b = conv::ArcBeziers(box, start, sweep);
    // Only the first point of this arc is used, so the 90 degrees have no effect on the figure
    // beyond giving a start point.
    if (b.empty()) b.push_back(conv::ArcBeziers(box, start, 90).front());  // no sweep: the radius alone
    p.insert(p.end(), b.begin(), b.end());
    for (PointF& q : p) {
        // Mirroring sends x to 2 * centre - x: with the centre at 5, 10 becomes 0. The centre
        // itself is p[0] and maps onto itself, so changing it first in this loop does not disturb
        // the later points.
        if (r.Width < 0) q.X = 2 * p[0].X - q.X;
        if (r.Height < 0) q.Y = 2 * p[0].Y - q.Y;
    }
    // Written out here because Closed gives one kind to all points after the start, while a pie
    // needs a line followed by Beziers.
    points_.push_back(p[0]);
    types_.push_back(PathPointTypeStart);
    points_.push_back(p[1]);
    types_.push_back(PathPointTypeLine);
    for (size_t i = 2; i < p.size(); ++i) {
        points_.push_back(p[i]);
        types_.push_back(PathPointTypeBezier);
    }
    types_.back() |= PathPointTypeCloseSubpath;
    newFigure_ = true;
    return Ok;
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    return AddPie(RectF(x, y, w, h), start, sweep);
}
Status GraphicsPath::AddPie(const Rect& r, REAL start, REAL sweep) { return AddPie(RectF(r), start, sweep); }
Status GraphicsPath::AddPie(INT x, INT y, INT w, INT h, REAL start, REAL sweep)
{
    return AddPie(RectF(Rect(x, y, w, h)), start, sweep);
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    // The last side is drawn by the close flag, so the caller need not repeat the first point.
    if (!points || count < 3) return Fail(InvalidParameter);
    Closed(points, static_cast<size_t>(count), PathPointTypeLine);
    return Ok;
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = PathToF(points, count);
    return AddPolygon(f.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* adding, BOOL connect)
{
    if (!adding) return Fail(InvalidParameter);
    if (adding->points_.empty()) return Ok;
    // Copies are taken because a path may be added to itself, and push_back would then move the
    // data being read.
    const std::vector<PointF> pts = adding->points_;
    const std::vector<BYTE> types = adding->types_;
    // Joining needs a figure that is still open; otherwise the added path keeps its own start even
    // if connect is set.
    const bool join = connect && !newFigure_ && !points_.empty() && !(types_.back() & PathPointTypeCloseSubpath);
    for (size_t i = 0; i < pts.size(); ++i) {
        BYTE t = types[i];
        // Only the first start becomes a line, with its flags kept; later figures stay separate.
        // Unlike Continue, this does not drop a first point equal to the current end.
        if (i == 0 && join) t = static_cast<BYTE>((t & ~PathPointTypePathTypeMask) | PathPointTypeLine);
        points_.push_back(pts[i]);
        types_.push_back(t);
    }
    // Whether the next segment continues is now decided by the added path, whose last figure is
    // the last one here.
    newFigure_ = adding->newFigure_;
    return Ok;
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layoutRect, const StringFormat* format)
{
    // The size, style and format are not checked here but go to the layout as given.
    if (!string || !family) return Fail(InvalidParameter);
    const text::Block block = text::Layout(text::ToQString(string, length), family->QtFamily(), style, emSize,
                                           layoutRect, format);
    AppendQt(text::Outlines(block));
    return Ok;
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format)
{
    // The origin is passed on as a layout rectangle of zero width and height.
    return AddString(string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const Point& origin, const StringFormat* format)
{
    return AddString(string, length, family, style, emSize, PointF(origin), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const Rect& layoutRect, const StringFormat* format)
{
    return AddString(string, length, family, style, emSize, RectF(layoutRect), format);
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    if (!matrix) return Fail(InvalidParameter);
    // The type bytes can stay, because an affine map of a Bezier's control points gives the
    // control points of the mapped curve.
    if (!points_.empty()) matrix->TransformPoints(points_.data(), static_cast<INT>(points_.size()));
    return Ok;
}

Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness)
{
    // The matrix comes first, so flatness is measured in the mapped coordinates.
    if (matrix) Transform(matrix);
    std::vector<PointF> pts;
    std::vector<BYTE> types;
    std::vector<QPointF> flat;
    for (size_t i = 0; i < points_.size(); ++i) {
        const BYTE kind = types_[i] & PathPointTypePathTypeMask;
        // A curve needs its two following points and a point already written to start from;
        // anything else is copied unchanged.
        if (kind == PathPointTypeBezier && i + 2 < points_.size() && !pts.empty()) {
            flat.clear();
            // This reference is good only until the next push_back, so the curve is flattened into
            // a separate list before points are added.
            const PointF& s = pts.back();
            conv::FlattenBezier(QPointF(s.X, s.Y), QPointF(points_[i].X, points_[i].Y),
                                QPointF(points_[i + 1].X, points_[i + 1].Y), QPointF(points_[i + 2].X, points_[i + 2].Y),
                                flatness, &flat);
            for (const QPointF& q : flat) {
                pts.push_back(PointF(static_cast<REAL>(q.x()), static_cast<REAL>(q.y())));
                types.push_back(PathPointTypeLine);
            }
            // The close and marker flags of the curve's end point pass to the last line piece.
            // Without this a closed figure would come out open.
            types.back() |= types_[i + 2] & static_cast<BYTE>(~PathPointTypePathTypeMask);
            // Together with the loop's own step this skips all three points of the curve.
            i += 2;
        } else {
            pts.push_back(points_[i]);
            types.push_back(types_[i]);
        }
    }
    points_.swap(pts);
    types_.swap(types);
    return Ok;
}

Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL flatness)
{
    // An empty path is an error here, while Flatten and Transform accept one.
    if (!pen || points_.empty()) return Fail(InvalidParameter);
    std::vector<PointF> points;
    std::vector<BYTE> types;
    // The outline is read from this path, so it is collected in separate arrays and swapped in
    // afterwards.
    stroke::Outline(*this, *pen, flatness, &points, &types);
    points_.swap(points);
    types_.swap(types);
    // The outline replaces the figures that were being drawn, so the next segment must not be
    // attached to it.
    newFigure_ = true;
    // The outline's figures overlap where it turns; it is meant for the winding rule.
    fillMode_ = FillModeWinding;
    // Mapping after widening stretches the pen's width with the path. Flatness therefore applies
    // before the matrix, the opposite of Flatten.
    if (matrix) Transform(matrix);
    return Ok;
}

Status GraphicsPath::Reverse()
{
    // Figures in the opposite order, each run backwards: a point takes the kind of the
    // segment that led to it before, starts and closes stay with their figures.
    std::vector<PointF> points(points_.rbegin(), points_.rend());
    // For Start, Line and three Bezier points the new kinds are Start, three Beziers and Line, as
    // each segment is now walked from its other end.
    std::vector<BYTE> types(types_.size());
    size_t start = 0;
    while (start < types_.size()) {
        size_t end = start;
        while (end + 1 < types_.size() && (types_[end + 1] & PathPointTypePathTypeMask) != PathPointTypeStart) ++end;
        const size_t n = types_.size();
        const bool closed = (types_[end] & PathPointTypeCloseSubpath) != 0;
        // Figure [start, end] lands at [n - 1 - end, n - 1 - start].
        for (size_t k = start; k <= end; ++k) {
            const size_t to = n - 1 - k;
            // A marker stays with its point, so it moves to the mirrored position.
            const BYTE markers = types_[k] & PathPointTypePathMarker;
            const BYTE kind = k == end ? static_cast<BYTE>(PathPointTypeStart)
                                       : static_cast<BYTE>(types_[k + 1] & PathPointTypePathTypeMask);
            types[to] = static_cast<BYTE>(kind | markers);
        }
        // The figure's old first point is now its last, and that is where the close flag belongs.
        if (closed) types[n - 1 - start] |= PathPointTypeCloseSubpath;
        start = end + 1;
    }
    // newFigure_ is left alone, so if a figure was open, the next segment continues from what used
    // to be the path's first point.
    points_.swap(points);
    types_.swap(types);
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds) return Fail(InvalidParameter);
    if (points_.empty()) {
        *bounds = RectF();
        return Ok;
    }
    // Qt measures the curves themselves here, not their control points, which may lie further out.
    QRectF r = ToQt().boundingRect();
    if (pen) {
        // The pen's reach is added before the matrix is applied, so it is scaled along with the
        // path.
        const qreal reach = stroke::Reach(*pen);
        r.adjust(-reach, -reach, reach, reach);
    }
    // With a matrix: the box of the mapped corners of the box.
    if (matrix) r = matrix->ToQt().mapRect(r);
    *bounds = RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                    static_cast<REAL>(r.height()));
    return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds) return Fail(InvalidParameter);
    RectF f;
    GetBounds(&f, matrix, pen);
    // The box is rounded outwards: X 1.2 with width 2.5 gives left 1 and right ceil(3.7) = 4, so
    // the width is 3. The subtraction is done in 64 bits because two far-apart INT edges could
    // overflow an INT.
    const INT left = conv::FloorToInt(f.X), top = conv::FloorToInt(f.Y);
    *bounds = Rect(left, top, static_cast<INT>(static_cast<int64_t>(conv::CeilToInt(f.X + f.Width)) - left),
                   static_cast<INT>(static_cast<int64_t>(conv::CeilToInt(f.Y + f.Height)) - top));
    return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const
{
    // A null array is reported as InsufficientBuffer too. A larger array is fine, and its extra
    // elements are left unwritten.
    if (!types || count < GetPointCount()) return Fail(InsufficientBuffer);
    std::copy(types_.begin(), types_.end(), types);
    return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const
{
    if (!points || count < GetPointCount()) return Fail(InsufficientBuffer);
    std::copy(points_.begin(), points_.end(), points);
    return Ok;
}

Status GraphicsPath::GetPathPoints(Point* points, INT count) const
{
    if (!points || count < GetPointCount()) return Fail(InsufficientBuffer);
    // Each coordinate is rounded separately, so points that lie close together may become equal.
    for (size_t i = 0; i < points_.size(); ++i)
        points[i] = Point(conv::RoundToInt(points_[i].X), conv::RoundToInt(points_[i].Y));
    return Ok;
}

Status GraphicsPath::GetPathData(PathData* data) const
{
    if (!data) return Fail(InvalidParameter);
    // The old arrays are released first, so Points and Types must be null or come from new[]. The
    // new ones then belong to data.
    delete[] data->Points;
    delete[] data->Types;
    data->Count = GetPointCount();
    // At least one element is allocated, so an empty path still gives pointers to real arrays,
    // with Count 0.
    data->Points = new PointF[points_.size() ? points_.size() : 1];
    data->Types = new BYTE[types_.size() ? types_.size() : 1];
    std::copy(points_.begin(), points_.end(), data->Points);
    std::copy(types_.begin(), types_.end(), data->Types);
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const
{
    // An empty path has no last point and is reported as InvalidParameter.
    if (!lastPoint || points_.empty()) return Fail(InvalidParameter);
    *lastPoint = points_.back();
    return Ok;
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const
{
    if (points_.empty()) return FALSE;
    // The test uses the path's fill mode, and the Graphics argument has no influence on it.
    return conv::Flattened(ToQt()).contains(QPointF(x, y)) ? TRUE : FALSE;
}

BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics*) const
{
    if (!pen || points_.empty()) return FALSE;
    // Widening replaces the points, so it is done on a copy and this path stays unchanged. The
    // question then becomes whether the point lies inside the filled outline.
    GraphicsPath wide(*this);
    wide.Widen(pen);
    wide.SetFillMode(FillModeWinding);
    return wide.IsVisible(x, y);
}

QPainterPath GraphicsPath::ToQt() const { return conv::ToQtPath(points_, types_, fillMode_); }

void GraphicsPath::AppendQt(const QPainterPath& path)
{
    conv::FromQtPath(path, &points_, &types_);
    // Later segments must not attach to the appended outlines. A path that already had points
    // loses its open figure this way even if the Qt path was empty.
    if (!types_.empty()) newFigure_ = true;
}

}  // namespace Gdiplus
