#include "platform/gdiplus/gradientfill.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QTransform>

#include "platform/gdiplus/paintspace.h"

namespace Gdiplus {
namespace detail {

namespace {

std::atomic<bool> coveredFills{true};

// The painter keeps an outline's points to 1/64 of a pixel, so a pixel this far inside a
// line of the area is inside the painter's.
const double kPointMargin = 1.0 / 16;
// How closely curves are followed here (image pixels).
const double kFlatness = 1.0 / 16;
// Coordinates (image pixels) beyond which the painter clips outlines itself.
const double kFarthest = 1 << 20;
const int kMaxHalvings = 24;

// An edge of the area in image pixels, from top to bottom, and how far the painter's
// own edge may lie from it.
struct Edge {
    double x0, y0, x1, y1;
    double margin;
    int winding;  // +1 when the outline runs down it, -1 up, 0 along a row

    double XAt(double y) const { return y1 > y0 ? x0 + (x1 - x0) * (y - y0) / (y1 - y0) : x0; }
};

class Outline {
public:
    Outline(const QTransform& toImage, double curveMargin) : toImage_(toImage), curveMargin_(curveMargin) {}

    // False for what cannot be followed: points not finite or too far, curves that do not
    // flatten.
    bool Add(const QPainterPath& area)
    {
        const int n = area.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = area.elementAt(i);
            const QPointF p = toImage_.map(QPointF(e.x, e.y));
            if (!Near(p)) return false;
            if (e.type == QPainterPath::MoveToElement) {
                Close();
                start_ = last_ = p;
                open_ = true;
            } else if (e.type == QPainterPath::LineToElement) {
                Line(last_, p, kPointMargin);
                last_ = p;
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
                const QPainterPath::Element c2 = area.elementAt(i + 1), end = area.elementAt(i + 2);
                const QPointF q2 = toImage_.map(QPointF(c2.x, c2.y)), q3 = toImage_.map(QPointF(end.x, end.y));
                if (!Near(q2) || !Near(q3)) return false;
                flat_.clear();
                if (!Flatten(last_, p, q2, q3, 0)) return false;
                QPointF from = last_;
                for (const QPointF& to : flat_) {
                    Line(from, to, curveMargin_);
                    from = to;
                }
                last_ = q3;
                i += 2;
            } else {
                return false;
            }
        }
        Close();
        return true;
    }

    std::vector<Edge>& Edges() { return edges_; }

private:
    static bool Near(const QPointF& p)
    {
        return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < kFarthest && std::fabs(p.y()) < kFarthest;
    }

    // Every subpath is filled as if closed.
    void Close()
    {
        if (open_ && last_ != start_) Line(last_, start_, kPointMargin);
        open_ = false;
    }

    void Line(const QPointF& a, const QPointF& b, double margin)
    {
        if (a == b) return;
        if (a.y() <= b.y())
            edges_.push_back({a.x(), a.y(), b.x(), b.y(), margin, a.y() < b.y() ? 1 : 0});
        else
            edges_.push_back({b.x(), b.y(), a.x(), a.y(), margin, -1});
    }

    // A cubic as line ends after p0: a piece whose control points lie within d of the
    // points at a third and two thirds of its chord lies within 3d/4 of the chord.
    bool Flatten(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, int depth)
    {
        const QPointF third = (p3 - p0) / 3;
        const QPointF d1 = p1 - (p0 + third), d2 = p2 - (p3 - third);
        const double d = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
        if (0.75 * d <= kFlatness) {
            flat_.push_back(p3);
            return true;
        }
        if (depth >= kMaxHalvings || !std::isfinite(d)) return false;
        const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        const QPointF ab = (a + b) / 2, bc = (b + c) / 2, mid = (ab + bc) / 2;
        return Flatten(p0, a, ab, mid, depth + 1) && Flatten(mid, bc, c, p3, depth + 1);
    }

    QTransform toImage_;
    double curveMargin_;
    std::vector<Edge> edges_;
    std::vector<QPointF> flat_;
    QPointF start_, last_;
    bool open_ = false;
};

// The pixels of rows (image pixels) whose square lies inside the edges' area by each
// edge's margin, as banded rectangles. Within a row, whatever an edge passes within its
// margin of (in x, over the row's height and the margin above and below) is taken; what
// lies between is a run no edge comes near, inside or outside as a whole, by the edges
// the row's middle line crosses before it.
std::vector<QRect> CoveredPixels(std::vector<Edge>& edges, Qt::FillRule rule, const QRect& rows)
{
    std::vector<QRect> rects;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 - a.margin < b.y0 - b.margin; });
    std::vector<const Edge*> active;
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<std::pair<double, double>> busy;
    std::vector<Crossing> crossings;
    std::vector<std::pair<int, int>> spans, band;  // pixel columns, first and last
    int bandTop = 0;
    auto flush = [&](int bottom) {
        for (const auto& s : band) rects.emplace_back(QPoint(s.first, bandTop), QPoint(s.second, bottom));
        band.clear();
    };
    size_t next = 0;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        while (next < edges.size() && edges[next].y0 - edges[next].margin <= y + 1) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->y1 + e->margin < y; }),
                     active.end());
        busy.clear();
        crossings.clear();
        const double middle = y + 0.5;
        for (const Edge* e : active) {
            const double lo = std::max(e->y0, y - e->margin), hi = std::min(e->y1, y + 1 + e->margin);
            if (lo > hi) continue;
            double xa = e->y1 > e->y0 ? e->XAt(lo) : e->x0, xb = e->y1 > e->y0 ? e->XAt(hi) : e->x1;
            if (xa > xb) std::swap(xa, xb);
            busy.emplace_back(xa - e->margin, xb + e->margin);
            if (e->winding != 0 && e->y0 <= middle && middle < e->y1) crossings.push_back({e->XAt(middle), e->winding});
        }
        std::sort(busy.begin(), busy.end());
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        spans.clear();
        int winding = 0;
        size_t crossed = 0;
        double gapStart = -kFarthest * 2;
        size_t i = 0;
        while (i <= busy.size()) {
            const double gapEnd = i < busy.size() ? busy[i].first : kFarthest * 2;
            while (crossed < crossings.size() && crossings[crossed].x < gapStart) winding += crossings[crossed++].winding;
            const bool inside = rule == Qt::WindingFill ? winding != 0 : (winding & 1) != 0;
            if (inside && gapEnd > gapStart) {
                const int first = std::max(rows.left(), static_cast<int>(std::ceil(gapStart)));
                const int last = std::min(rows.right(), static_cast<int>(std::floor(gapEnd)) - 1);
                if (first <= last) spans.emplace_back(first, last);
            }
            if (i == busy.size()) break;
            // The busy stretch that ends this gap, with those it overlaps.
            double end = busy[i].second;
            for (++i; i < busy.size() && busy[i].first <= end; ++i) end = std::max(end, busy[i].second);
            gapStart = end;
        }
        if (spans != band || y == rows.top()) {
            flush(y - 1);
            band = spans;
            bandTop = y;
        }
    }
    flush(rows.bottom());
    return rects;
}

// The smaller and larger stretch of a transform's linear part.
void Stretches(const QTransform& t, double* least, double* most)
{
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double sum = a * a + b * b + c * c + d * d, det = std::fabs(a * d - b * c);
    const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    *most = std::sqrt((sum + root) / 2);
    *least = *most > 0 ? det / *most : 0;
}

}  // namespace

void AllowCoveredFills(bool allow) { coveredFills = allow; }
bool CoveredFillsAllowed() { return coveredFills; }

bool FillCovered(PixelRows& rows, const QPainterPath& area, const PaintSpace& space, QPainter& painter,
                 const CoveredTarget& target)
{
    if (!coveredFills || !rows.Opaque()) return false;
    // Image rows are device rows. On a surface stored upside down the painter samples its
    // texture between texels (a 256th of one off), so its pixels are not the texels'.
    const QTransform& deviceToImage = space.deviceToImage;
    if (deviceToImage.type() > QTransform::TxTranslate || deviceToImage.dx() != 0 || deviceToImage.dy() != 0)
        return false;
    const QTransform toImage = painter.transform();
    if (!toImage.isAffine()) return false;
    // The painter flattens a curve to within a quarter of a pixel over the transform's
    // scale, further where it stretches one way more than another.
    double least = 0, most = 0;
    Stretches(toImage, &least, &most);
    if (!(least > 0) || !std::isfinite(most)) return false;
    const double curveMargin = std::max(1.0, 0.5 * most / least + kFlatness + kPointMargin);
    Outline outline(toImage, curveMargin);
    if (!outline.Add(area)) return false;

    const QRect image(0, 0, target.width, target.height);
    const QRect bounds = deviceToImage.mapRect(space.deviceBounds).intersected(image);
    const QRegion clip = *target.clip & bounds;
    QRegion covered;
    if (!clip.isEmpty()) {
        const std::vector<QRect> rects = CoveredPixels(outline.Edges(), area.fillRule(), clip.boundingRect());
        covered.setRects(rects.data(), static_cast<int>(rects.size()));
        covered &= clip;
    }
    // The painter blends the rest, from a texture of those pixels and their neighbours
    // (which a texture sampled between pixels reads).
    const QTransform imageToDevice = deviceToImage.inverted();
    const QRegion edge = clip - covered;
    QRect box;
    QImage tile;
    if (!edge.isEmpty()) {
        box = imageToDevice.mapRect(edge.boundingRect()).adjusted(-1, -1, 1, 1).intersected(space.deviceBounds);
        tile = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        if (tile.isNull()) return false;
    }

    // What each device row needs: the covered pixels for the surface, those along the edge
    // (and their neighbours) for the texture. A row's runs are worked out together where
    // they lie close, as working out one run costs more than a few pixels.
    struct Run {
        int first, last;
        bool edge;
    };
    const QRect rowsNeeded = imageToDevice.mapRect(covered.boundingRect()) | box;
    std::vector<std::vector<Run>> needed(static_cast<size_t>(std::max(0, rowsNeeded.height())));
    for (const QRect& r : covered) {
        const QRect d = imageToDevice.mapRect(r);
        for (int y = d.top(); y <= d.bottom(); ++y) needed[static_cast<size_t>(y - rowsNeeded.top())].push_back({d.left(), d.right(), false});
    }
    for (const QRect& r : edge) {
        const QRect near = imageToDevice.mapRect(r).adjusted(-1, -1, 1, 1).intersected(box);
        for (int y = near.top(); y <= near.bottom(); ++y)
            needed[static_cast<size_t>(y - rowsNeeded.top())].push_back({near.left(), near.right(), true});
    }
    const int kJoin = 16;
    std::vector<uint32_t> colours;
    for (int row = 0; row < rowsNeeded.height(); ++row) {
        std::vector<Run>& runs = needed[static_cast<size_t>(row)];
        if (runs.empty()) continue;
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
        const int y = rowsNeeded.top() + row;
        const int imageY = static_cast<int>(std::floor(deviceToImage.map(QPointF(0.5, y + 0.5)).y()));
        auto* surfaceLine = reinterpret_cast<uint32_t*>(target.bits + static_cast<ptrdiff_t>(imageY) * target.stride);
        auto* tileLine = y >= box.top() && y <= box.bottom() ? reinterpret_cast<uint32_t*>(tile.scanLine(y - box.top())) : nullptr;
        for (size_t i = 0; i < runs.size();) {
            const size_t cluster = i;
            const int first = runs[i].first;
            int last = runs[i].last;
            for (++i; i < runs.size() && runs[i].first <= last + kJoin; ++i) last = std::max(last, runs[i].last);
            if (i == cluster + 1 && !runs[cluster].edge) {
                // A covered run alone: straight into the surface.
                rows.Row(first, y, last - first + 1, surfaceLine + first);
                continue;
            }
            colours.resize(static_cast<size_t>(last - first + 1));
            rows.Row(first, y, last - first + 1, colours.data());
            for (size_t k = cluster; k < i; ++k) {
                const Run& r = runs[k];
                const uint32_t* from = colours.data() + (r.first - first);
                const size_t count = static_cast<size_t>(r.last - r.first + 1);
                if (r.edge)
                    std::copy(from, from + count, tileLine + (r.first - box.left()));
                else
                    std::copy(from, from + count, surfaceLine + r.first);
            }
        }
    }
    if (edge.isEmpty()) return true;

    painter.setTransform(QTransform());
    painter.setClipRegion(edge);
    painter.setTransform(toImage);
    painter.fillPath(area, DeviceAlignedTexture(tile, space, box.topLeft()));
    return true;
}

}  // namespace detail
}  // namespace Gdiplus
