/*
 * Turns polygons into runs of pixels by scan conversion. ScanRows walks the rows from top to
 * bottom, keeps the list of edges that cross the current row centre and reports the covered spans,
 * several rows at a time where they are alike. ScanPolygons expands these runs into single-row
 * spans, while PolygonRegion feeds them to BandBuilder, which joins equal rows into the bands a
 * QRegion needs. A pixel belongs to a shape when its centre does, with left and top edges counted
 * in and right and bottom ones out.
 */
#include "platform/gdi/raster.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/regionobj.h"

namespace gdi {

namespace {

// Coordinates are clamped to this range, so row and column numbers convert to int without
// overflow.
const double kFar = 1048576.0;  // 2^20

// One polygon side, turned so that yTop < yBottom. Horizontal sides are not stored, which keeps
// slope finite; dir remembers the original direction for the winding rule.
struct Edge {
    double yTop;     // upper end (smaller y)
    double yBottom;  // lower end
    double xTop;     // x at yTop
    double slope;    // dx/dy
    int dir;         // +1 going down, -1 going up
};

double Clamp(double v) { return std::clamp(v, -kFar, kFar); }

}  // namespace

QRect ScanLimit()
{
    const int far = static_cast<int>(kFar);
    // Covers -2^20 up to 2^20 - 1 in both directions, matching the clamp.
    return QRect(-far, -far, 2 * far, 2 * far);
}

// Qt flattens curves here and gives one polygon per subpath.
std::vector<QPolygonF> PathPolygons(const QPainterPath& path)
{
    const QList<QPolygonF> list = path.toSubpathPolygons();
    return std::vector<QPolygonF>(list.begin(), list.end());
}

namespace {

// Calls row(y, rows, spans, count) for each run of rows [y, y + rows) that share the same
// spans; rows without spans are skipped.
template <class RowFn>
void ScanRows(const std::vector<QPolygonF>& polygons, Qt::FillRule rule, const QRect& limit, RowFn row)
{
    std::vector<Edge> edges;
    double minY = kFar, maxY = -kFar;
    for (const QPolygonF& poly : polygons) {
        const int n = static_cast<int>(poly.size());
        if (n < 2) continue;
        for (int i = 0; i < n; ++i) {
            const QPointF& a = poly[i];
            // The last point connects back to the first, so open figures are closed for filling.
            // If the polygon already repeats its first point, this side has no height and is
            // skipped below.
            const QPointF& b = poly[(i + 1) % n];
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
                continue;
            const double ax = Clamp(a.x()), ay = Clamp(a.y()), bx = Clamp(b.x()), by = Clamp(b.y());
            // A horizontal side crosses no row centre and would divide by zero in the slope.
            if (ay == by) continue;
            // A side from (0, 4) up to (2, 0) is stored with yTop 0, yBottom 4, xTop 2, slope -0.5
            // and dir -1.
            const Edge e = ay < by ? Edge{ay, by, ax, (bx - ax) / (by - ay), 1} : Edge{by, ay, bx, (ax - bx) / (ay - by), -1};
            edges.push_back(e);
            minY = std::min(minY, e.yTop);
            maxY = std::max(maxY, e.yBottom);
        }
    }
    if (edges.empty() || limit.isEmpty()) return;
    // Lets next move forward only: once an edge starts below the row centre, so do all after it.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

    // Rows whose centre y + 0.5 lies in [minY, maxY).
    const int rowFirst = std::max(limit.top(), static_cast<int>(std::ceil(minY - 0.5)));
    // The end row is excluded: a shape from 0.5 to 4.5 takes rows 0 to 3.
    const int rowEnd = std::min(limit.top() + limit.height(), static_cast<int>(std::ceil(maxY - 0.5)));
    // Points into edges, which must not grow or be reordered from here on.
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> xs;
    std::vector<Span> spans;
    size_t next = 0;
    for (int y = rowFirst; y < rowEnd;) {
        const double yc = y + 0.5;
        while (next < edges.size() && edges[next].yTop <= yc) active.push_back(&edges[next++]);
        // An edge counts while yTop <= yc < yBottom, so two sides meeting exactly on a row centre
        // give one crossing, not two. Removal follows the adding, because a short edge can begin
        // and end between two centres.
        active.erase(std::remove_if(active.begin(), active.end(), [yc](const Edge* e) { return e->yBottom <= yc; }),
                     active.end());
        xs.clear();
        bool vertical = true;
        // The nearest y below this row centre where an edge begins or ends.
        double nextEvent = next < edges.size() ? edges[next].yTop : kFar;
        for (const Edge* e : active) {
            xs.emplace_back(e->xTop + (yc - e->yTop) * e->slope, e->dir);
            if (e->slope != 0) vertical = false;
            nextEvent = std::min(nextEvent, e->yBottom);
        }
        // With only vertical edges the rows up to the next edge event are all alike.
        int rows = 1;
        if (vertical) {
            // An upright rectangle from 0 to 100 is handled as one run of 100 rows. With no active
            // edges the flag also stays true, so gaps between polygons are jumped over in one
            // step.
            const int last = std::min(rowEnd, static_cast<int>(std::ceil(nextEvent - 0.5)));
            rows = std::max(1, last - y);
        }
        spans.clear();
        if (xs.size() >= 2) {
            std::sort(xs.begin(), xs.end());
            auto addRun = [&](double xa, double xb) {
                // Takes the pixels whose centres lie in [xa, xb): from 1.2 to 3.5 gives x0 = 1 and
                // x1 = 3, pixels 1 and 2.
                int x0 = static_cast<int>(std::ceil(xa - 0.5));
                int x1 = static_cast<int>(std::ceil(xb - 0.5));
                x0 = std::max(x0, limit.left());
                x1 = std::min(x1, limit.left() + limit.width());
                if (x0 >= x1) return;
                // Runs arrive from left to right. Touching or overlapping ones are merged, since
                // QRegion does not allow abutting rectangles in a band and no pixel may appear
                // twice.
                if (!spans.empty() && spans.back().x1 >= x0) {
                    spans.back().x1 = std::max(spans.back().x1, x1);
                    return;
                }
                spans.push_back(Span{y, x0, x1});
            };
            if (rule == Qt::OddEvenFill) {
                // Crossings at 0, 2, 6 and 8 fill 0 to 2 and 6 to 8, leaving the middle empty.
                for (size_t i = 0; i + 1 < xs.size(); i += 2) addRun(xs[i].first, xs[i + 1].first);
            } else {
                int winding = 0;
                double start = 0;
                for (const auto& x : xs) {
                    const int before = winding;
                    winding += x.second;
                    if (before == 0 && winding != 0) start = x.first;
                    // A run ends only when the count returns to zero: the crossings 0, 2, 6, 8
                    // with directions +1, +1, -1, -1 fill 0 to 8 in one run.
                    if (before != 0 && winding == 0) addRun(start, x.first);
                }
            }
        }
        // The spans carry the y of the first row only; the receiver applies them to all rows of
        // the run.
        if (!spans.empty()) row(y, rows, spans.data(), spans.size());
        y += rows;
    }
}

// Collects runs of rows into region bands, joining a run to the band above when its spans
// are the same, as regions keep them.
class BandBuilder {
public:
    // Rows must come from top to bottom, with spans in order and apart, since only the last band
    // can still grow.
    void Add(int y, int rows, const Span* spans, size_t count)
    {
        // A run can join only if it starts right below the last band and has as many spans; the
        // first test also keeps the index -1 from being used.
        bool same = bandStart_ >= 0 && bandY_ + bandRows_ == y && rects_.size() - static_cast<size_t>(bandStart_) == count;
        for (size_t k = 0; same && k < count; ++k) {
            const QRect& r = rects_[static_cast<size_t>(bandStart_) + k];
            same = r.left() == spans[k].x0 && r.left() + r.width() == spans[k].x1;
        }
        if (same) {
            bandRows_ += rows;
            // Every rectangle of the band grows together, as a band has one height. Row 5 and then
            // row 6 with the span [2, 6) end as one rectangle at (2, 5), 4 wide and 2 high.
            for (size_t k = static_cast<size_t>(bandStart_); k < rects_.size(); ++k) rects_[k].setHeight(bandRows_);
            return;
        }
        bandStart_ = static_cast<int>(rects_.size());
        bandY_ = y;
        bandRows_ = rows;
        for (size_t k = 0; k < count; ++k) rects_.emplace_back(spans[k].x0, y, spans[k].x1 - spans[k].x0, rows);
    }
    QRegion Region() const
    {
        QRegion rgn;
        // setRects takes the rectangles as they are and relies on the banded order that Add
        // builds.
        if (!rects_.empty()) rgn.setRects(rects_.data(), static_cast<int>(rects_.size()));
        return rgn;
    }

private:
    std::vector<QRect> rects_;
    // Index in rects_ of the last band's first rectangle; -1 before there is one.
    int bandStart_ = -1;
    int bandY_ = 0;
    int bandRows_ = 0;
};

}  // namespace

std::vector<Span> ScanPolygons(const std::vector<QPolygonF>& polygons, Qt::FillRule rule, const QRect& limit)
{
    std::vector<Span> out;
    ScanRows(polygons, rule, limit, [&](int y, int rows, const Span* spans, size_t count) {
        // Gives every row its own spans with its own y, in the order SpansRegion needs.
        for (int r = 0; r < rows; ++r)
            for (size_t k = 0; k < count; ++k) out.push_back(Span{y + r, spans[k].x0, spans[k].x1});
    });
    return out;
}

QRegion SpansRegion(const std::vector<Span>& spans)
{
    BandBuilder bands;
    size_t i = 0;
    while (i < spans.size()) {
        size_t j = i;
        while (j < spans.size() && spans[j].y == spans[i].y) ++j;
        // Passes one row at a time. Spans of a row must stand together in the list, or the row
        // would be split into two bands.
        bands.Add(spans[i].y, 1, spans.data() + i, j - i);
        i = j;
    }
    return bands.Region();
}

QRegion PolygonRegion(const std::vector<QPolygonF>& polygons, Qt::FillRule rule, const QRect& limit)
{
    BandBuilder bands;
    // Hands over whole runs, so a tall upright rectangle costs a single Add.
    ScanRows(polygons, rule, limit, [&](int y, int rows, const Span* spans, size_t count) { bands.Add(y, rows, spans, count); });
    return bands.Region();
}

}  // namespace gdi
