#include "platform/gdiplus/gradientfill.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTransform>

#include "platform/gdiplus/paintspace.h"

namespace Gdiplus {
namespace detail {

namespace {

// Qt's raster painter hands a fill's spans to its global thread pool in batches and waits
// for each batch, unless it runs on one of that pool's threads. An anti-aliased outline of
// many edges makes thousands of spans, whose hand-overs cost several times the fill's own
// work; the fill is handed over once instead, when a pooled thread is free at once.
template <class Fill>
void FillOnPooledThread(Fill fill)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        fill();
        return;
    }
    QSemaphore done;
    if (!pool->tryStart([&] {
            fill();
            done.release();
        })) {
        fill();
        return;
    }
    done.acquire();
}

std::atomic<bool> coveredFills{true};
thread_local unsigned fillsDone = 0;

// The painter keeps an outline's points to 1/64 of a pixel, so a pixel this far inside a
// line of the area is inside the painter's.
const double kPointMargin = 1.0 / 16;
// How closely curves are followed here (image pixels).
const double kFlatness = 1.0 / 4;
// Coordinates (image pixels) beyond which the painter clips outlines itself.
const double kFarthest = 1 << 20;
const int kMaxHalvings = 24;

// An edge of the area in image pixels, from top to bottom, and how far the painter's
// own edge may lie from it.
struct Edge {
    double x0, y0, x1, y1;
    double margin;
    int winding;  // +1 when the outline runs down it, -1 up, 0 along a row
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
        // d squared, so that no root is taken.
        const double d = std::max(d1.x() * d1.x() + d1.y() * d1.y(), d2.x() * d2.x() + d2.y() * d2.y());
        if (0.5625 * d <= kFlatness * kFlatness) {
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

// Pixel columns, first and last, row after row: row r's are spans[start[r]] up to
// spans[start[r + 1]], left to right, apart.
struct RowSpans {
    using Span = std::pair<int, int>;
    std::vector<uint32_t> start{0};
    std::vector<Span> spans;

    void EndRow() { start.push_back(static_cast<uint32_t>(spans.size())); }
    const Span* Begin(int r) const { return spans.data() + start[static_cast<size_t>(r)]; }
    const Span* End(int r) const { return spans.data() + start[static_cast<size_t>(r) + 1]; }
};

// The pixels of rows (image pixels) whose square lies inside the edges' area by each
// edge's margin, row by row into *covered. Within a row, whatever an edge passes within its
// margin of (in x, over the row's height and the margin above and below) is taken; what
// lies between is a run no edge comes near, inside or outside as a whole, by the edges
// the row's middle line crosses before it. Into *near, row by row too, the pixels some edge
// comes near (with one more each side): the others are covered, or lie outside the area by
// its margins, where the painter's fill of it paints nothing.
void CoveredPixels(std::vector<Edge>& edges, Qt::FillRule rule, const QRect& rows, RowSpans* covered, RowSpans* near)
{
    covered->start.reserve(static_cast<size_t>(rows.height()) + 1);
    near->start.reserve(static_cast<size_t>(rows.height()) + 1);
    covered->spans.reserve(4 * static_cast<size_t>(rows.height()));
    near->spans.reserve(8 * static_cast<size_t>(rows.height()));
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 - a.margin < b.y0 - b.margin; });
    // An edge as a row sees it: x at y is x0 + (y - y0) dx. Kept in the order of the last
    // row's busy stretches, which the next row's mostly keep, so that sorting them again
    // takes a pass or little more.
    struct Active {
        const Edge* e;
        double dx;
    };
    std::vector<Active> active, reordered;
    struct Busy {
        double first, second;
        size_t active;
    };
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Busy> busy;
    std::vector<Crossing> crossings;
    std::vector<size_t> idle;  // the active edges without a busy stretch in the row
    // Insertion sort: few are out of place.
    auto settle = [](auto& list, auto less) {
        for (size_t i = 1; i < list.size(); ++i) {
            if (!less(list[i], list[i - 1])) continue;
            const auto item = list[i];
            size_t k = i;
            for (; k > 0 && less(item, list[k - 1]); --k) list[k] = list[k - 1];
            list[k] = item;
        }
    };
    size_t next = 0;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        for (; next < edges.size() && edges[next].y0 - edges[next].margin <= y + 1; ++next) {
            const Edge& e = edges[next];
            active.push_back({&e, e.y1 > e.y0 ? (e.x1 - e.x0) / (e.y1 - e.y0) : 0});
        }
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Active& a) { return a.e->y1 + a.e->margin < y; }),
                     active.end());
        busy.clear();
        crossings.clear();
        idle.clear();
        const double middle = y + 0.5;
        for (size_t k = 0; k < active.size(); ++k) {
            const Active& a = active[k];
            const Edge* e = a.e;
            const double lo = std::max(e->y0, y - e->margin), hi = std::min(e->y1, y + 1 + e->margin);
            if (lo > hi) {
                idle.push_back(k);
                continue;
            }
            double xa = e->x0 + (lo - e->y0) * a.dx, xb = e->y1 > e->y0 ? e->x0 + (hi - e->y0) * a.dx : e->x1;
            if (xa > xb) std::swap(xa, xb);
            busy.push_back({xa - e->margin, xb + e->margin, k});
            if (e->winding != 0 && e->y0 <= middle && middle < e->y1) crossings.push_back({e->x0 + (middle - e->y0) * a.dx, e->winding});
        }
        settle(busy, [](const Busy& a, const Busy& b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
        settle(crossings, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        // The next row's order: this row's busy stretches, then the edges that had none.
        reordered.clear();
        for (const Busy& b : busy) reordered.push_back(active[b.active]);
        for (const size_t k : idle) reordered.push_back(active[k]);
        active.swap(reordered);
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
                if (first <= last) covered->spans.emplace_back(first, last);
            }
            if (i == busy.size()) break;
            // The busy stretch that ends this gap, with those it overlaps.
            const double begin = busy[i].first;
            double end = busy[i].second;
            for (++i; i < busy.size() && busy[i].first <= end; ++i) end = std::max(end, busy[i].second);
            gapStart = end;
            // Its pixels, and one more each side.
            const int first = static_cast<int>(std::max<double>(rows.left(), std::floor(begin) - 1));
            const int last = static_cast<int>(std::min<double>(rows.right(), std::floor(end) + 1));
            if (first > last) continue;
            std::vector<RowSpans::Span>& spans = near->spans;
            if (spans.size() > near->start.back() && spans.back().second >= first - 1)
                spans.back().second = std::max(spans.back().second, last);
            else
                spans.emplace_back(first, last);
        }
        covered->EndRow();
        near->EndRow();
    }
}

// The pixels of a row in spans a and in spans b, as spans.
void Intersect(const RowSpans::Span* a, const RowSpans::Span* aEnd, const RowSpans::Span* b, const RowSpans::Span* bEnd,
               std::vector<RowSpans::Span>* out)
{
    while (a != aEnd && b != bEnd) {
        const int first = std::max(a->first, b->first), last = std::min(a->second, b->second);
        if (first <= last) out->emplace_back(first, last);
        if (a->second < b->second)
            ++a;
        else
            ++b;
    }
}

// The pixels of a row in spans a and not in spans b (each of b within one of a), as spans.
void Subtract(const RowSpans::Span* a, const RowSpans::Span* aEnd, const RowSpans::Span* b, const RowSpans::Span* bEnd,
              std::vector<RowSpans::Span>* out)
{
    for (; a != aEnd; ++a) {
        int from = a->first;
        for (; b != bEnd && b->first <= a->second; ++b) {
            if (b->first > from) out->emplace_back(from, b->first - 1);
            from = std::max(from, b->second + 1);
        }
        if (from <= a->second) out->emplace_back(from, a->second);
    }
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

// The colours the painter gives the pixels of a surface stored upside down when it fills
// with the texture ToQt makes of rows (texel (i, j) on device pixel (i, j) from the area's
// top left, repeated beyond it), worked out as the painter works them out: it takes each
// pixel's centre back to the texture through the inverse of its matrix, moved a 65536th of
// a texel up and left, in 16.16 fixed point; smoothing, it blends the four texels about
// that point less half a texel, and otherwise takes the texel the point lies in. Through
// a flip of rows that point lies a 65536th of a texel off the texel's centre. On a
// premultiplied image it weighs rows and columns in 256ths, so that each pixel takes a
// 256th of the texels above and to its left; on one that is not it blends at 16 bits a
// channel, where a 65536th changes no colour, and each pixel takes its texel. Followed
// only where the matrix is exact: rows flipped, columns kept, moved by whole 65536ths.
class FlippedRows final : public PixelRows {
public:
    // Null where the painter's matrix for that texture, or its image, is not one this
    // follows.
    static std::unique_ptr<FlippedRows> Make(PixelRows& texels, const PaintSpace& space, const QPainter& painter,
                                             int imageHeight)
    {
        const QRect& area = space.deviceBounds;
        const QPaintDevice* device = painter.device();
        if (area.isEmpty() || !device || device->devType() != QInternal::Image) return nullptr;
        const QImage::Format format = static_cast<const QImage*>(device)->format();
        if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32) return nullptr;
        // The painter's own steps: the brush's transform times its matrix, nudged and inverted.
        const QTransform brush = DeviceAlignedTransform(space, area.topLeft());
        const QTransform full = brush.type() > QTransform::TxNone ? brush * painter.transform() : painter.transform();
        QTransform nudge;
        nudge.translate(1.0 / 65536, 1.0 / 65536);
        bool invertible = false;
        const QTransform inverse = (nudge * full).inverted(&invertible);
        if (!invertible || inverse.m11() != 1 || inverse.m12() != 0 || inverse.m21() != 0 || inverse.m22() != -1 ||
            inverse.m13() != 0 || inverse.m23() != 0 || inverse.m33() != 1)
            return nullptr;
        // It works in fixed point only within 10^4 texels.
        const double dx = inverse.dx() * 65536, dy = inverse.dy() * 65536;
        if (!(std::fabs(inverse.dx()) < 1e4 && std::fabs(inverse.dy()) < 1e4) || dx != std::floor(dx) ||
            dy != std::floor(dy))
            return nullptr;
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        // Pixel centre (X + 1/2, Y + 1/2) in fixed point, less half a texel when smoothing:
        // column X * 65536 + columns, row rows - Y * 65536.
        long columns = static_cast<long>(dx) + (smooth ? 0 : 32768);
        long rows = static_cast<long>(dy) - (smooth ? 65536 : 32768);
        int weightX = 0, weightY = 0;
        if (smooth && format == QImage::Format_ARGB32_Premultiplied) {
            weightX = static_cast<int>((columns & 0xffff) >> 8);
            weightY = static_cast<int>((rows & 0xffff) >> 8);
        } else if (smooth) {
            // At 16 bits a channel a texel weighed 1/65536 changes nothing; other weights
            // are not followed.
            auto whole = [](long* v) {
                if ((*v & 0xffff) == 0xffff) *v += 1;
                return (*v & 0xffff) == 0;
            };
            if (!whole(&columns) || !whole(&rows)) return nullptr;
        }
        return std::unique_ptr<FlippedRows>(
            new FlippedRows(texels, area, imageHeight, columns >> 16, rows >> 16, weightX, weightY));
    }

    // Each device pixel takes its own texel.
    bool OwnTexels() const
    {
        return !distX_ && !distY_ && columnShift_ == -area_.left() && rowBase_ == imageHeight_ - 1 - area_.top();
    }

    bool Opaque() const override { return texels_.Opaque(); }

    // Device row y will ask for device columns first to last: the texel rows it shares with
    // the rows next to it are worked out over what each of them asks.
    void Expect(int y, int first, int last)
    {
        if (expected_.empty()) expectedTop_ = y;
        if (y < expectedTop_) return;
        const size_t k = static_cast<size_t>(y - expectedTop_);
        if (k >= expected_.size()) expected_.resize(k + 1, {1, 0});
        auto& e = expected_[k];
        e = e.first > e.second ? std::make_pair(first, last) : std::make_pair(std::min(e.first, first), std::max(e.second, last));
    }

    void Row(int x, int y, int count, uint32_t* out) override
    {
        const int imageY = imageHeight_ - 1 - y;
        const long j = rowBase_ - imageY;
        const long i = x + columnShift_;
        const uint32_t* top = TexelRow(j, i, i + count - 1 + (distX_ ? 1 : 0));
        if (!distX_ && !distY_) {
            std::copy(top, top + count, out);
            return;
        }
        const uint32_t* bottom = distY_ ? TexelRow(j + 1, i, i + count) : top;
        // The painter's arithmetic: each channel of the two rows weighed and cut to 8 bits,
        // then of the two columns.
        const uint32_t dy = static_cast<uint32_t>(distY_), dx = static_cast<uint32_t>(distX_);
        const int n = count + (dx ? 1 : 0);
        blended_.resize(static_cast<size_t>(n));
        uint32_t* down = dx ? blended_.data() : out;
        Blend(top, bottom, dy, n, down);
        if (dx) Blend(down, down + 1, dx, count, out);
    }

private:
    // Each channel of a and b, (a (256 - weight) + b weight) / 256 rounded down.
    static void Blend(const uint32_t* a, const uint32_t* b, uint32_t weight, int count, uint32_t* out)
    {
        int k = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i wb = _mm_set1_epi16(static_cast<short>(weight)), wa = _mm_set1_epi16(static_cast<short>(256 - weight));
        for (; k + 4 <= count; k += 4) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            // At most 255 * 256 in each half word.
            const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                             _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)), 8);
            const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                              _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
        }
#endif
        const uint32_t wa1 = 256 - weight;
        for (; k < count; ++k) {
            const uint32_t p = a[k], q = b[k];
            const uint32_t rb = (((p & 0xff00ff) * wa1 + (q & 0xff00ff) * weight) >> 8) & 0xff00ff;
            const uint32_t ag = ((((p >> 8) & 0xff00ff) * wa1 + ((q >> 8) & 0xff00ff) * weight) >> 8) & 0xff00ff;
            out[k] = rb | (ag << 8);
        }
    }

    FlippedRows(PixelRows& texels, const QRect& area, int imageHeight, long columnShift, long rowBase, int distX,
                int distY)
        : texels_(texels), area_(area), imageHeight_(imageHeight), columnShift_(columnShift), rowBase_(rowBase),
          distX_(distX), distY_(distY)
    {
    }

    // Texel row j (counted on beyond the texture, which repeats), columns lo to hi at least.
    const uint32_t* TexelRow(long j, long lo, long hi)
    {
        for (int k = 0; k < 2; ++k) {
            const Cached& c = cache_[k];
            if (c.j == j && c.lo <= lo && hi <= c.hi) {
                last_ = k;
                return c.colours.data() + (lo - c.lo);
            }
        }
        const long asked = lo;
        // The device rows reading this texel row: the one it is the top row of, and the one
        // above.
        const long y = j - rowBase_ + imageHeight_ - 1;
        for (const long reader : {y, distY_ ? y - 1 : y}) {
            const long k = reader - expectedTop_;
            if (k < 0 || k >= static_cast<long>(expected_.size())) continue;
            const auto& e = expected_[static_cast<size_t>(k)];
            if (e.first > e.second) continue;
            lo = std::min(lo, e.first + columnShift_);
            hi = std::max(hi, e.second + columnShift_ + (distX_ ? 1 : 0));
        }
        // The row asked for last may be in use.
        last_ = 1 - last_;
        Cached& c = cache_[last_];
        c.j = j;
        c.lo = lo;
        c.hi = hi;
        c.colours.resize(static_cast<size_t>(hi - lo + 1));
        const long w = area_.width(), h = area_.height();
        const int deviceY = area_.top() + static_cast<int>(((j % h) + h) % h);
        for (long i = lo; i <= hi;) {
            const long column = ((i % w) + w) % w;
            const long n = std::min(hi - i + 1, w - column);
            texels_.Row(area_.left() + static_cast<int>(column), deviceY, static_cast<int>(n), c.colours.data() + (i - lo));
            i += n;
        }
        return c.colours.data() + (asked - lo);
    }

    struct Cached {
        long j = 0, lo = 1, hi = 0;
        std::vector<uint32_t> colours;
    };

    PixelRows& texels_;
    QRect area_;
    int imageHeight_;
    long columnShift_;  // texel column of image column X: X + columnShift_
    long rowBase_;      // texel row of image row Y: rowBase_ - Y
    int distX_, distY_;  // weights (of 256) of the column and row after those
    int expectedTop_ = 0;
    std::vector<std::pair<int, int>> expected_;  // by device row from expectedTop_
    Cached cache_[2];
    int last_ = 0;  // the one asked for last
    std::vector<uint32_t> blended_;  // the rows blended, for the columns
};

}  // namespace

void AllowCoveredFills(bool allow) { coveredFills = allow; }
bool CoveredFillsAllowed() { return coveredFills; }
unsigned CoveredFillsDone() { return fillsDone; }

bool FillCovered(PixelRows& rows, const QPainterPath& area, const PaintSpace& space, QPainter& painter,
                 const CoveredTarget& target)
{
    if (!coveredFills || !rows.Opaque()) return false;
    const QTransform& deviceToImage = space.deviceToImage;
    const bool upright = deviceToImage.type() <= QTransform::TxTranslate && deviceToImage.dx() == 0 && deviceToImage.dy() == 0;
    const bool flipped = deviceToImage.type() <= QTransform::TxScale && deviceToImage.m11() == 1 &&
                         deviceToImage.m12() == 0 && deviceToImage.m21() == 0 && deviceToImage.m22() == -1 &&
                         deviceToImage.dx() == 0 && deviceToImage.dy() == target.height;
    // Image rows are device rows, or device rows upside down: there the painter samples its
    // texture between texels, and the covered pixels take the colours it samples.
    std::unique_ptr<FlippedRows> flippedRows;
    if (!upright) {
        if (flipped) flippedRows = FlippedRows::Make(rows, space, painter, target.height);
        if (!flippedRows) return false;
    }
    PixelRows& source = flippedRows && !flippedRows->OwnTexels() ? static_cast<PixelRows&>(*flippedRows) : rows;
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
    // Row by row over the clip's rows (image rows), the pixels covered, and of the others
    // (the edge, which the painter blends) the ones the painter may paint, which need their
    // texels (and their neighbours'); beyond them the area's outline comes nowhere near, and
    // the painter's fill of it leaves the pixels alone.
    const QRect clipBox = clip.boundingRect();
    RowSpans covered, painted;
    std::vector<QRect> edgeRects;
    QRect coveredBox, edgeBox;
    if (!clip.isEmpty()) {
        RowSpans found, close;
        CoveredPixels(outline.Edges(), area.fillRule(), clipBox, &found, &close);
        std::vector<RowSpans::Span> clipRow, edgeRow, band;
        int bandTop = 0;
        int coveredLeft = INT_MAX, coveredRight = INT_MIN, coveredTop = INT_MAX, coveredBottom = INT_MIN;
        int edgeLeft = INT_MAX, edgeRight = INT_MIN, edgeTop = INT_MAX, edgeBottom = INT_MIN;
        auto flush = [&](int bottom) {
            for (const auto& s : band) edgeRects.emplace_back(QPoint(s.first, bandTop), QPoint(s.second, bottom));
            band.clear();
        };
        const QRect* rect = clip.begin();
        const QRect* const rectsEnd = clip.end();
        for (int y = clipBox.top(); y <= clipBox.bottom(); ++y) {
            const int r = y - clipBox.top();
            // The clip's band that holds the row.
            while (rect != rectsEnd && rect->bottom() < y) ++rect;
            clipRow.clear();
            for (const QRect* k = rect; k != rectsEnd && k->top() <= y; ++k) clipRow.emplace_back(k->left(), k->right());
            const RowSpans::Span* clipFrom = clipRow.data();
            const RowSpans::Span* clipTo = clipFrom + clipRow.size();
            const size_t from = covered.spans.size();
            Intersect(found.Begin(r), found.End(r), clipFrom, clipTo, &covered.spans);
            covered.EndRow();
            edgeRow.clear();
            Subtract(clipFrom, clipTo, covered.Begin(r), covered.End(r), &edgeRow);
            Intersect(close.Begin(r), close.End(r), edgeRow.data(), edgeRow.data() + edgeRow.size(), &painted.spans);
            painted.EndRow();
            if (covered.spans.size() > from) {
                coveredLeft = std::min(coveredLeft, covered.spans[from].first);
                coveredRight = std::max(coveredRight, covered.spans.back().second);
                coveredBottom = y;
                if (coveredTop > y) coveredTop = y;
            }
            if (!edgeRow.empty()) {
                edgeLeft = std::min(edgeLeft, edgeRow.front().first);
                edgeRight = std::max(edgeRight, edgeRow.back().second);
                edgeBottom = y;
                if (edgeTop > y) edgeTop = y;
            }
            if (edgeRow != band) {
                flush(y - 1);
                band = edgeRow;
                bandTop = y;
            }
        }
        flush(clipBox.bottom());
        if (coveredTop <= coveredBottom) coveredBox = QRect(QPoint(coveredLeft, coveredTop), QPoint(coveredRight, coveredBottom));
        if (edgeTop <= edgeBottom) edgeBox = QRect(QPoint(edgeLeft, edgeTop), QPoint(edgeRight, edgeBottom));
    }
    // The painter blends the edge, with the texture it would have had, of the pixels it may
    // paint and their neighbours (which a texture sampled between pixels reads). That
    // texture repeats beyond the fill's device pixels, so where a neighbour lies beyond
    // them, the texture made here spans them too, and holds the texel the neighbour repeats.
    QRegion edge;
    edge.setRects(edgeRects.data(), static_cast<int>(edgeRects.size()));
    const QTransform imageToDevice = deviceToImage.inverted();
    const QRect& all = space.deviceBounds;
    QRect box;
    QImage tile;
    if (!edge.isEmpty()) {
        box = imageToDevice.mapRect(edgeBox).adjusted(-1, -1, 1, 1).intersected(all);
        if (flippedRows) {
            if (box.top() == all.top() || box.bottom() == all.bottom()) box.setCoords(box.left(), all.top(), box.right(), all.bottom());
            if (box.left() == all.left() || box.right() == all.right()) box.setCoords(all.left(), box.top(), all.right(), box.bottom());
        }
        tile = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        if (tile.isNull()) return false;
    }

    // What each device row needs, left to right: the covered pixels for the surface, those
    // along the edge (and their neighbours) for the texture. Where both take the texels, a
    // row's runs are worked out together where they lie close, as working out one run costs
    // more than a few pixels.
    struct Run {
        int first, last;
        bool edge;
    };
    // The image row of a device row: the same, or counted from the bottom.
    auto imageRow = [&](int y) { return flippedRows ? target.height - 1 - y : y; };
    const QRect rowsNeeded = imageToDevice.mapRect(coveredBox) | box;
    const size_t rowCount = static_cast<size_t>(std::max(0, rowsNeeded.height()));
    std::vector<size_t> rowStart(rowCount + 1, 0);
    std::vector<Run> needed;
    needed.reserve(covered.spans.size() + 2 * painted.spans.size() + 2 * rowCount);
    {
        // Nearly every row lies within the fill's own: no division for those.
        auto wrap = [](int v, int first, int size) {
            const int d = v - first;
            return d >= 0 && d < size ? v : first + (d % size + size) % size;
        };
        std::vector<RowSpans::Span> near;
        for (size_t row = 0; row < rowCount; ++row) {
            const int y = rowsNeeded.top() + static_cast<int>(row);
            // The edge's pixels whose neighbours take in this row: those of the rows about it
            // (upside down, the texels repeated there), a pixel wider each side.
            near.clear();
            if (y >= box.top() && y <= box.bottom()) {
                // The three rows' spans, each left to right, taken in order of their first.
                const RowSpans::Span* from[3] = {};
                const RowSpans::Span* to[3] = {};
                bool leftmost = false, rightmost = false;
                for (int k = 0; k < 3; ++k) {
                    const int d = y - 1 + k;
                    const int r = imageRow(flippedRows ? wrap(d, all.top(), all.height()) : d) - clipBox.top();
                    if (r < 0 || r >= clipBox.height()) continue;
                    from[k] = painted.Begin(r);
                    to[k] = painted.End(r);
                    if (from[k] != to[k]) {
                        leftmost |= from[k]->first - 1 < all.left();
                        rightmost |= (to[k] - 1)->second + 1 > all.right();
                    }
                }
                near.resize(static_cast<size_t>((to[0] - from[0]) + (to[1] - from[1]) + (to[2] - from[2])) + 2);
                size_t n = 0;
                // Upside down, the column beyond each side repeats the one at the other.
                if (flippedRows && rightmost) near[n++] = {all.left(), all.left()};
                auto head = [&](int i) { return from[i] != to[i] ? from[i]->first : INT_MAX; };
                int heads[3] = {head(0), head(1), head(2)};
                for (;;) {
                    const int k = heads[0] <= heads[1] ? (heads[0] <= heads[2] ? 0 : 2) : (heads[1] <= heads[2] ? 1 : 2);
                    if (heads[k] == INT_MAX) break;
                    near[n++] = {std::max(from[k]->first - 1, box.left()), std::min(from[k]->second + 1, box.right())};
                    ++from[k];
                    heads[k] = head(k);
                }
                if (flippedRows && leftmost) near[n++] = {all.right(), all.right()};
                near.resize(n);
            }
            const int r = imageRow(y) - clipBox.top();
            const RowSpans::Span* c = r >= 0 && r < clipBox.height() ? covered.Begin(r) : nullptr;
            const RowSpans::Span* const cEnd = c ? covered.End(r) : nullptr;
            // The two lists as one, the edge's runs joined where they overlap or touch.
            for (size_t k = 0; k < near.size() || c != cEnd;) {
                if (k == near.size() || (c != cEnd && c->first <= near[k].first)) {
                    needed.push_back({c->first, c->second, false});
                    ++c;
                    continue;
                }
                int last = near[k].second;
                const int first = near[k].first;
                for (++k; k < near.size() && near[k].first <= last + 1; ++k) last = std::max(last, near[k].second);
                needed.push_back({first, last, true});
            }
            rowStart[row + 1] = needed.size();
        }
    }
    // A row's runs, as a list.
    struct Runs {
        const Run* from;
        const Run* to;
        const Run* begin() const { return from; }
        const Run* end() const { return to; }
        size_t size() const { return static_cast<size_t>(to - from); }
        bool empty() const { return to == from; }
        const Run& operator[](size_t i) const { return from[i]; }
    };
    auto runsOf = [&](int row) {
        return Runs{needed.data() + rowStart[static_cast<size_t>(row)], needed.data() + rowStart[static_cast<size_t>(row) + 1]};
    };
    const int kJoin = 16;
    if (flippedRows && !flippedRows->OwnTexels()) {
        for (int row = 0; row < rowsNeeded.height(); ++row)
            for (const Run& r : runsOf(row))
                if (!r.edge) flippedRows->Expect(rowsNeeded.top() + row, r.first, r.last);
    }
    std::vector<uint32_t> colours, kept;
    for (int row = 0; row < rowsNeeded.height(); ++row) {
        const Runs runs = runsOf(row);
        if (runs.empty()) continue;
        const int y = rowsNeeded.top() + row;
        const int imageY = imageRow(y);
        auto* surfaceLine = reinterpret_cast<uint32_t*>(target.bits + static_cast<ptrdiff_t>(imageY) * target.stride);
        auto* tileLine = y >= box.top() && y <= box.bottom() ? reinterpret_cast<uint32_t*>(tile.scanLine(y - box.top())) : nullptr;
        if (&source != &rows) {
            // The texels along the edge, the colours sampled from them where covered; the
            // edge's runs overlap, and are worked out together.
            for (size_t i = 0; i < runs.size();) {
                const Run& r = runs[i];
                if (!r.edge) {
                    source.Row(r.first, y, r.last - r.first + 1, surfaceLine + r.first);
                    ++i;
                    continue;
                }
                int last = r.last;
                size_t k = i + 1;
                for (; k < runs.size() && runs[k].edge && runs[k].first <= last + 1; ++k) last = std::max(last, runs[k].last);
                rows.Row(r.first, y, last - r.first + 1, tileLine + (r.first - box.left()));
                i = k;
            }
            continue;
        }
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
            // Where most of the cluster is covered, it is worked out in the surface's row and
            // what is not covered there kept aside and put back after; otherwise aside and
            // copied where it goes.
            int covered = 0, from = first;
            for (size_t k = cluster; k < i; ++k) {
                if (runs[k].edge) continue;
                covered += runs[k].last - runs[k].first + 1;
            }
            const int length = last - first + 1;
            if (4 * (length - covered) > length) {
                colours.resize(static_cast<size_t>(length));
                rows.Row(first, y, length, colours.data());
                for (size_t k = cluster; k < i; ++k) {
                    const Run& r = runs[k];
                    const uint32_t* at = colours.data() + (r.first - first);
                    uint32_t* to = r.edge ? tileLine + (r.first - box.left()) : surfaceLine + r.first;
                    std::copy(at, at + (r.last - r.first + 1), to);
                }
                continue;
            }
            kept.clear();
            auto keep = [&](int to) {
                if (to > from) kept.insert(kept.end(), surfaceLine + from, surfaceLine + to);
            };
            for (size_t k = cluster; k < i; ++k) {
                if (runs[k].edge) continue;
                keep(runs[k].first);
                from = std::max(from, runs[k].last + 1);
            }
            keep(last + 1);
            rows.Row(first, y, length, surfaceLine + first);
            for (size_t k = cluster; k < i; ++k) {
                const Run& r = runs[k];
                if (r.edge) std::copy(surfaceLine + r.first, surfaceLine + r.last + 1, tileLine + (r.first - box.left()));
            }
            const uint32_t* back = kept.data();
            from = first;
            auto restore = [&](int to) {
                if (to <= from) return;
                std::copy(back, back + (to - from), surfaceLine + from);
                back += to - from;
            };
            for (size_t k = cluster; k < i; ++k) {
                if (runs[k].edge) continue;
                restore(runs[k].first);
                from = std::max(from, runs[k].last + 1);
            }
            restore(last + 1);
        }
    }
    ++fillsDone;
    if (edge.isEmpty()) return true;

    painter.setTransform(QTransform());
    painter.setClipRegion(edge);
    painter.setTransform(toImage);
    const QBrush texture = DeviceAlignedTexture(tile, space, box.topLeft());
    FillOnPooledThread([&] { painter.fillPath(area, texture); });
    return true;
}

}  // namespace detail
}  // namespace Gdiplus
