#include "platform/gdiplus/stroke.h"

#include <algorithm>
#include <cmath>

#include <QPointF>

#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/pen.h"

namespace Gdiplus {
namespace stroke {

namespace {

// Bezier control distance of a quarter circle, per unit of radius.
const qreal kQuarterTurn = 1.5707963267948966;
const qreal kTiny = 1e-9;
const qreal kSqrt3 = 1.7320508075688772;
const qreal kHalfSqrt2 = 0.7071067811865476;

struct Polyline {
    std::vector<QPointF> pts;
    bool closed = false;
};

// Points and types being built, one figure after another.
struct Out {
    std::vector<PointF>* points;
    std::vector<BYTE>* types;
    size_t figure = 0;
    void Start(const QPointF& p)
    {
        figure = points->size();
        Put(p, PathPointTypeStart);
    }
    void Put(const QPointF& p, BYTE type)
    {
        points->push_back(PointF(static_cast<REAL>(p.x()), static_cast<REAL>(p.y())));
        types->push_back(type);
    }
    void Line(const QPointF& p) { Put(p, PathPointTypeLine); }
    void Bezier(const QPointF& c1, const QPointF& c2, const QPointF& p)
    {
        Put(c1, PathPointTypeBezier);
        Put(c2, PathPointTypeBezier);
        Put(p, PathPointTypeBezier);
    }
    bool keepLast = false;
    // The figure's last point stays even when it is back on the first.
    void Keep() { keepLast = true; }
    // Closes the figure; a last line back onto the first point is left to the close.
    void Close()
    {
        const bool keep = keepLast;
        keepLast = false;
        if (!keep && points->size() - figure > 2 && (types->back() & PathPointTypePathTypeMask) == PathPointTypeLine &&
            points->back().Equals((*points)[figure])) {
            points->pop_back();
            types->pop_back();
        }
        types->back() |= PathPointTypeCloseSubpath;
    }
};

qreal Length(const QPointF& v) { return std::hypot(v.x(), v.y()); }
QPointF Unit(const QPointF& v)
{
    const qreal l = Length(v);
    return l > kTiny ? v / l : QPointF();
}
// The normal on side s (+1 or -1) of a unit direction.
QPointF Normal(const QPointF& d, qreal s) { return QPointF(-d.y(), d.x()) * s; }

// An arc of radius r about c from unit vector u to unit vector v, turning the short way, in
// pieces of at most 90 degrees; the current point is c + r u.
void Arc(Out& out, const QPointF& c, qreal r, QPointF u, const QPointF& v)
{
    const qreal angle = std::atan2(u.x() * v.y() - u.y() * v.x(), QPointF::dotProduct(u, v));
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / kQuarterTurn - 1e-9)));
    const qreal step = angle / pieces;
    const qreal k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const qreal cs = std::cos(step), sn = std::sin(step);
        const QPointF w(u.x() * cs - u.y() * sn, u.x() * sn + u.y() * cs);
        // Tangents: u turned a quarter the way of the arc.
        const QPointF tu(-u.y(), u.x()), tw(-w.y(), w.x());
        out.Bezier(c + r * (u + k * tu), c + r * (w - k * tw), c + r * w);
        u = w;
    }
}

// One side of a polyline, offset by h towards side s, with joins at the interior vertices
// (and at every vertex of a closed one). Appends from the first offset point on; the first
// point is put with type first. An open side's ends move out by h where a square cap goes.
void Side(Out& out, const std::vector<QPointF>& p, bool closed, qreal h, qreal s, const Pen& pen, bool startFigure,
          bool squareFirst = false, bool squareLast = false)
{
    const size_t n = p.size();
    auto dir = [&](size_t i) { return Unit(p[(i + 1) % n] - p[i]); };
    const LineJoin join = pen.GetLineJoin();
    const qreal limit = std::max<REAL>(pen.GetMiterLimit(), 1);
    bool first = true;
    auto put = [&](const QPointF& q) {
        if (first && startFigure) {
            out.Start(q);
        } else {
            out.Line(q);
        }
        first = false;
    };
    const size_t segments = closed ? n : n - 1;
    if (!closed) put(p[0] + h * (Normal(dir(0), s) - (squareFirst ? dir(0) : QPointF())));
    for (size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
        const QPointF v = p[k];
        const QPointF d1 = dir((k + segments - 1) % segments), d2 = dir(k % segments);
        const QPointF n1 = Normal(d1, s), n2 = Normal(d2, s);
        const QPointF a = v + h * n1, b = v + h * n2;
        const qreal turn = QPointF::dotProduct(d2, n1);
        const qreal cosine = QPointF::dotProduct(n1, n2);
        if (std::fabs(turn) < kTiny && cosine > 0) {
            put(a);  // straight on
        } else if (turn > 0) {
            // The inner side: through the vertex, which the winding fill covers.
            put(a);
            put(v);
            put(b);
        } else if (join == LineJoinRound) {
            put(a);
            Arc(out, v, h, n1, n2);
        } else if (join == LineJoinBevel || cosine <= -1 + kTiny) {
            put(a);
            put(b);
        } else {
            // Miter length over width is 1 / cos(half the angle between the normals).
            const qreal ratio = 1 / std::sqrt((1 + cosine) / 2);
            if (ratio <= limit) {
                put(v + h * (n1 + n2) / (1 + cosine));
            } else if (join == LineJoinMiterClipped) {
                // Cut square to the bisector at the limit's reach.
                const QPointF m = Unit(n1 + n2);
                const qreal reach = limit * h;
                put(a + d1 * ((reach - QPointF::dotProduct(a - v, m)) / QPointF::dotProduct(d1, m)));
                put(b + d2 * ((reach - QPointF::dotProduct(b - v, m)) / QPointF::dotProduct(d2, m)));
            } else {
                put(a);
                put(b);
            }
        }
    }
    if (!closed) put(p[n - 1] + h * (Normal(dir(n - 2), s) + (squareLast ? dir(n - 2) : QPointF())));
}

// The cap at end point e (d: unit direction beyond the end), from e - h n(d) (the current
// point, the side that runs first) to e + h n(d). A square cap has moved the sides' ends
// already (Side); a triangle cap at the start comes back onto the figure's first point.
void Cap(Out& out, const QPointF& e, const QPointF& d, qreal h, LineCap cap, bool start)
{
    const QPointF n = Normal(d, 1);
    switch (cap) {
    case LineCapTriangle:
        out.Line(e + h * d);
        if (start) {
            out.Line(e + h * n);
            out.Keep();
            return;
        }
        break;
    case LineCapRound:
        Arc(out, e, h, -n, d);
        Arc(out, e, h, d, n);
        return;
    case LineCapSquare: return;
    default: break;
    }
    out.Line(e + h * n);
}

// An anchor cap: a closed figure of its own about end point e: a square w x sqrt(2) across,
// a circle and a diamond 2 x width across, an arrow of sides 2 x width with its point on e.
void Anchor(Out& out, const QPointF& e, const QPointF& d, qreal width, LineCap cap)
{
    const qreal a = width;
    const QPointF n = Normal(d, 1);
    switch (cap) {
    case LineCapSquareAnchor: {
        const qreal s = a * kHalfSqrt2;
        out.Start(e + s * (d + n));
        out.Line(e + s * (n - d));
        out.Line(e - s * (d + n));
        out.Line(e + s * (d - n));
        break;
    }
    case LineCapRoundAnchor:
        out.Start(e + a * d);
        Arc(out, e, a, d, n);
        Arc(out, e, a, n, -d);
        Arc(out, e, a, -d, -n);
        Arc(out, e, a, -n, d);
        break;
    case LineCapDiamondAnchor:
        out.Start(e + a * d);
        out.Line(e + a * n);
        out.Line(e - a * d);
        out.Line(e - a * n);
        break;
    case LineCapArrowAnchor:
        out.Start(e);
        out.Line(e - kSqrt3 * a * d + a * n);
        out.Line(e - kSqrt3 * a * d - a * n);
        break;
    default: return;
    }
    out.Close();
}

bool IsAnchor(LineCap cap)
{
    return cap == LineCapSquareAnchor || cap == LineCapRoundAnchor || cap == LineCapDiamondAnchor ||
           cap == LineCapArrowAnchor;
}

// The cap drawn on the line itself (anchors and custom caps end it flat).
LineCap LineEnd(LineCap cap)
{
    return cap == LineCapSquare || cap == LineCapRound || cap == LineCapTriangle ? cap : LineCapFlat;
}

LineCap DashEnd(DashCap cap)
{
    return cap == DashCapRound ? LineCapRound : cap == DashCapTriangle ? LineCapTriangle : LineCapFlat;
}

// An open piece: the side on the left of the way forward (on the screen, y down), end cap,
// the other side back, start cap; for (5, 10)-(50, 10) at width 10 it runs (5, 5), (50, 5),
// (50, 15), (5, 15), the way anchors run.
void OpenPiece(Out& out, const std::vector<QPointF>& p, qreal h, const Pen& pen, LineCap start, LineCap end)
{
    const size_t n = p.size();
    const bool squareStart = start == LineCapSquare, squareEnd = end == LineCapSquare;
    std::vector<QPointF> back(p.rbegin(), p.rend());
    Side(out, p, false, h, -1, pen, true, squareStart, squareEnd);
    Cap(out, p[n - 1], Unit(p[n - 1] - p[n - 2]), h, end, false);
    const size_t mark = out.points->size();
    Side(out, back, false, h, -1, pen, false, squareEnd, squareStart);
    if (!squareEnd) {
        // The side's first point is where the cap ended.
        out.points->erase(out.points->begin() + static_cast<std::ptrdiff_t>(mark));
        out.types->erase(out.types->begin() + static_cast<std::ptrdiff_t>(mark));
    }
    Cap(out, p[0], Unit(p[0] - p[1]), h, start, true);
    out.Close();
}

// An arrow anchor's line stops a width short of the end it points from.
void Shorten(std::vector<QPointF>* p, bool atStart, qreal by)
{
    const size_t n = p->size();
    QPointF& end = atStart ? (*p)[0] : (*p)[n - 1];
    const QPointF& next = atStart ? (*p)[1] : (*p)[n - 2];
    const QPointF v = next - end;
    const qreal length = Length(v);
    if (length > by) end += v * (by / length);
}

double SignedArea(const std::vector<QPointF>& p)
{
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF& a = p[i];
        const QPointF& b = p[(i + 1) % p.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area;
}

void ClosedRing(Out& out, const std::vector<QPointF>& p, qreal width, const Pen& pen)
{
    std::vector<QPointF> back(p.rbegin(), p.rend());
    if (pen.GetAlignment() == PenAlignmentInset) {
        // The band of the full width inside the figure: the figure itself, and the inner
        // offset run the other way. Side +1 lies inside when the signed area is positive.
        out.Start(p[0]);
        for (size_t i = 1; i < p.size(); ++i) out.Line(p[i]);
        out.Close();
        Side(out, back, true, width, SignedArea(p) > 0 ? -1 : 1, pen, true);
        out.Close();
        return;
    }
    Side(out, p, true, width / 2, 1, pen, true);
    out.Close();
    Side(out, back, true, width / 2, 1, pen, true);
    out.Close();
}

// The figures of a path with curves flattened and repeated points dropped.
std::vector<Polyline> Figures(const GraphicsPath& path, qreal flatness)
{
    std::vector<Polyline> out;
    const std::vector<PointF>& pts = path.Points();
    const std::vector<BYTE>& types = path.Types();
    auto q = [&](size_t i) { return QPointF(pts[i].X, pts[i].Y); };
    auto add = [&](const QPointF& p) {
        std::vector<QPointF>& v = out.back().pts;
        if (v.empty() || v.back() != p) v.push_back(p);
    };
    std::vector<QPointF> flat;
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE kind = types[i] & PathPointTypePathTypeMask;
        if (kind == PathPointTypeStart || out.empty()) {
            out.emplace_back();
            add(q(i));
        } else if (kind == PathPointTypeBezier && i + 2 < pts.size()) {
            flat.clear();
            conv::FlattenBezier(out.back().pts.back(), q(i), q(i + 1), q(i + 2), flatness, &flat);
            for (const QPointF& f : flat) add(f);
            i += 2;
        } else {
            add(q(i));
        }
        if (types[i] & PathPointTypeCloseSubpath) out.back().closed = true;
    }
    for (Polyline& f : out) {
        if (f.closed && f.pts.size() > 1 && f.pts.front() == f.pts.back()) f.pts.pop_back();
        if (f.closed && f.pts.size() < 3) f.closed = false;
    }
    return out;
}

// The dashes of a polyline: the pieces the pattern (lengths in world units, on first)
// leaves on, starting offset into the pattern. Each piece says whether it begins at the
// polyline's start and ends at its end.
struct Dash {
    std::vector<QPointF> pts;
    bool atStart = false, atEnd = false;
};

std::vector<Dash> Dashes(const std::vector<QPointF>& p, const std::vector<qreal>& pattern, qreal offset)
{
    std::vector<Dash> out;
    qreal total = 0;
    for (qreal v : pattern) total += v;
    if (!(total > 0) || !std::isfinite(total)) return out;
    size_t index = 0;
    qreal left = pattern[0];
    qreal skip = std::fmod(offset, total);
    if (skip < 0) skip += total;
    while (skip > 0) {
        if (skip < left) {
            left -= skip;
            break;
        }
        skip -= left;
        index = (index + 1) % pattern.size();
        left = pattern[index];
    }
    bool on = index % 2 == 0;
    if (on) {
        out.emplace_back();
        out.back().pts.push_back(p[0]);
        out.back().atStart = true;
    }
    // Guards against patterns so fine that the dashes would run into the millions.
    size_t budget = 100000;
    for (size_t i = 0; i + 1 < p.size() && budget > 0; ++i) {
        QPointF a = p[i];
        qreal length = Length(p[i + 1] - a);
        const QPointF d = Unit(p[i + 1] - a);
        while (length > left && budget-- > 0) {
            a += d * left;
            length -= left;
            if (on) {
                if (out.back().pts.back() != a) out.back().pts.push_back(a);
            } else {
                out.emplace_back();
                out.back().pts.push_back(a);
            }
            on = !on;
            index = (index + 1) % pattern.size();
            left = pattern[index];
        }
        left -= length;
        if (on && out.back().pts.back() != p[i + 1]) out.back().pts.push_back(p[i + 1]);
    }
    if (on && !out.empty()) out.back().atEnd = true;
    out.erase(std::remove_if(out.begin(), out.end(), [](const Dash& d) { return d.pts.size() < 2; }), out.end());
    return out;
}

}  // namespace

void Outline(const GraphicsPath& path, const Pen& pen, REAL flatness, std::vector<PointF>* points,
             std::vector<BYTE>* types)
{
    Out out{points, types};
    const qreal width = pen.GetWidth() > 0 ? pen.GetWidth() : 1;
    const qreal h = width / 2;
    const qreal unit = std::max<qreal>(width, 1);
    std::vector<qreal> pattern = pen.DashLengths();
    for (qreal& v : pattern) v *= unit;
    const LineCap startCap = pen.GetStartCap(), endCap = pen.GetEndCap();
    const LineCap dashCap = DashEnd(pen.GetDashCap());
    for (Polyline& f : Figures(path, flatness > 0 ? flatness : conv::kFlatness)) {
        if (f.pts.size() < 2) continue;
        const std::vector<QPointF> ends = {f.pts.front(), f.pts.back(), f.pts[1], f.pts[f.pts.size() - 2]};
        if (!f.closed && startCap == LineCapArrowAnchor) Shorten(&f.pts, true, width);
        if (!f.closed && endCap == LineCapArrowAnchor) Shorten(&f.pts, false, width);
        if (pattern.empty()) {
            if (f.closed) {
                ClosedRing(out, f.pts, width, pen);
            } else {
                OpenPiece(out, f.pts, h, pen, LineEnd(startCap), LineEnd(endCap));
            }
        } else {
            std::vector<QPointF> run = f.pts;
            if (f.closed) run.push_back(f.pts.front());
            for (const Dash& d : Dashes(run, pattern, pen.GetDashOffset() * unit)) {
                const bool lineStart = d.atStart && !f.closed, lineEnd = d.atEnd && !f.closed;
                OpenPiece(out, d.pts, h, pen, lineStart ? LineEnd(startCap) : dashCap,
                          lineEnd ? LineEnd(endCap) : dashCap);
            }
        }
        if (!f.closed) {
            if (IsAnchor(startCap)) Anchor(out, ends[0], Unit(ends[0] - ends[2]), width, startCap);
            if (IsAnchor(endCap)) Anchor(out, ends[1], Unit(ends[1] - ends[3]), width, endCap);
        }
    }
}

REAL Reach(const Pen& pen)
{
    const REAL width = pen.GetWidth() > 0 ? pen.GetWidth() : 1;
    const LineJoin join = pen.GetLineJoin();
    REAL reach = join == LineJoinMiter || join == LineJoinMiterClipped ? width * std::max<REAL>(pen.GetMiterLimit(), 1) / 2
                                                                       : width / 2;
    if (IsAnchor(pen.GetStartCap()) || IsAnchor(pen.GetEndCap())) reach = std::max(reach, 2 * width);
    return reach;
}

bool QtStrokesAlike(const Pen& pen)
{
    const LineCap start = LineEnd(pen.GetStartCap()), end = LineEnd(pen.GetEndCap());
    if (start != end || start == LineCapTriangle) return false;
    if (IsAnchor(pen.GetStartCap()) || IsAnchor(pen.GetEndCap())) return false;
    if (pen.GetAlignment() == PenAlignmentInset) return false;
    if (!pen.DashLengths().empty() && DashEnd(pen.GetDashCap()) != start) return false;
    return true;
}

}  // namespace stroke
}  // namespace Gdiplus
