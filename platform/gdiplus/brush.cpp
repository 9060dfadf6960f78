#include "platform/gdiplus/brush.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZV_GRADIENT_AVX2 1
#endif

#include <QBrush>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/hatch.h"
#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/gradientfill.h"
#include "platform/gdiplus/image.h"
#include "platform/gdiplus/paintspace.h"

namespace Gdiplus {

namespace {

const double kPi = 3.14159265358979323846;
// Path-gradient textures are evaluated per device pixel; fills larger than this are
// evaluated at a coarser grid and scaled, so a huge fill cannot take unbounded time.
const qint64 kMaxGradientPixels = 4 * 1024 * 1024;

uint32_t Premultiply(ARGB c)
{
    const uint32_t a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    const uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = (c & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline ARGB Lerp(ARGB a, ARGB b, double t)
{
    if (a == b) return a;
    t = t > 0 ? std::min(t, 1.0) : 0.0;
    ARGB out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Between the two channels, so the rounding needs no call.
        const double v = ca + (cb - ca) * t;
        const ARGB whole = static_cast<ARGB>(v);
        out |= (whole + (v - whole >= 0.5 ? 1 : 0)) << shift;
    }
    return out;
}

QColor ToQColor(ARGB c) { return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF), static_cast<int>(c >> 24)); }

void Put(gdi::DrawCall* call, const char* name, double v) { call->values.emplace_back(name, v); }

// Blend shapes as GDI+ describes them: a triangle or a bell peaking at focus.
void TriangularBlend(REAL focus, REAL scale, GradientRamp* ramp)
{
    focus = std::clamp(focus, 0.0f, 1.0f);
    scale = std::clamp(scale, 0.0f, 1.0f);
    ramp->presetColors.clear();
    ramp->presetPositions.clear();
    if (focus <= 0) {
        ramp->blendPositions = {0, 1};
        ramp->blendFactors = {scale, 0};
    } else if (focus >= 1) {
        ramp->blendPositions = {0, 1};
        ramp->blendFactors = {0, scale};
    } else {
        ramp->blendPositions = {0, focus, 1};
        ramp->blendFactors = {0, scale, 0};
    }
}

void BellBlend(REAL focus, REAL scale, GradientRamp* ramp)
{
    focus = std::clamp(focus, 0.0f, 1.0f);
    scale = std::clamp(scale, 0.0f, 1.0f);
    ramp->presetColors.clear();
    ramp->presetPositions.clear();
    ramp->blendPositions.clear();
    ramp->blendFactors.clear();
    const int steps = 32;
    for (int i = 0; i <= steps; ++i) {
        const double p = static_cast<double>(i) / steps;
        // A normal curve each side of the focus, reaching scale at the focus.
        const double side = p < focus ? (focus > 0 ? (focus - p) / focus : 0) : (focus < 1 ? (p - focus) / (1 - focus) : 0);
        ramp->blendPositions.push_back(static_cast<REAL>(p));
        ramp->blendFactors.push_back(static_cast<REAL>(scale * std::exp(-4.0 * side * side)));
    }
}

}  // namespace

namespace detail {

// The premultiplied colours Lerp(from, to, t) gives over [0, 1], looked up by t: t is cut
// into cells, and a cell holds the colour of all its t unless a channel's rounding changes
// within it (or so near that the arithmetic could tell otherwise); only such a t is worked
// out. The same colours as Lerp's, for a lookup each. More cells leave fewer t to work
// out and cost more to fill: about one cell for every eight pixels looked up (a power of
// two, so that t times their count is exact).
class ColourTable {
public:
    ColourTable(ARGB from, ARGB to, qint64 lookups)
        : from_(from), to_(to), zero_(Premultiply(Lerp(from, to, 0))), one_(Premultiply(Lerp(from, to, 1))),
          count_(kFewestCells)
    {
        while (count_ < kMostCells && count_ * 8 < lookups) count_ *= 2;
        scale_ = static_cast<double>(count_);
        std::vector<double> changes{0, 1};
        for (int shift = 0; shift <= 24; shift += 8) {
            const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
            for (double r = std::min(a, b); r < std::max(a, b); ++r) changes.push_back((r + 0.5 - a) / (b - a));
        }
        std::sort(changes.begin(), changes.end());
        // Each cell written once, in order: those between runs of one colour are kWorkOut.
        cells_.reserve(static_cast<size_t>(count_) + 1);
        for (size_t i = 0; i + 1 < changes.size(); ++i) {
            const double low = changes[i] + kMargin, high = changes[i + 1] - kMargin;
            if (!(high > low)) continue;
            const uint32_t colour = Premultiply(Lerp(from, to, (changes[i] + changes[i + 1]) / 2));
            const long first = std::max(static_cast<long>(std::ceil(low * count_)), 0L);
            const long end = std::min(static_cast<long>(std::floor(high * count_)), count_);
            if (first >= end) continue;
            if (static_cast<long>(cells_.size()) < first) cells_.resize(static_cast<size_t>(first), kWorkOut);
            const long kept = std::min(static_cast<long>(cells_.size()), end);
            std::fill(cells_.begin() + first, cells_.begin() + kept, colour);
            if (kept < end) cells_.resize(static_cast<size_t>(end), colour);
        }
        cells_.resize(static_cast<size_t>(count_) + 1, kWorkOut);
    }
    uint32_t At(double t) const
    {
        if (t > 0 && t < 1) {
            const uint32_t c = cells_[static_cast<size_t>(t * scale_)];
            if (c != kWorkOut) return c;
        } else if (t == 0) {
            return zero_;
        } else if (t == 1) {
            return one_;
        }
        return Premultiply(Lerp(from_, to_, t));
    }
    // The same for a t within [0, 1], as a fill's positions are: the cells end with one for
    // 1, which is worked out, as is the first (for 0).
    uint32_t AtWithin(double t) const
    {
        // At most count_: converted to 32 bits, without the checks of a conversion to 64.
        const uint32_t c = cells_[static_cast<uint32_t>(t * scale_)];
        return c != kWorkOut ? c : At(t);
    }
    // AtWithin's cells, looked up by t times the scale: a colour, or kWorkOut for At's.
    const uint32_t* Cells() const { return cells_.data(); }
    double Scale() const { return scale_; }
    static constexpr uint32_t kWorkOut = 0x00FFFFFFu;

private:
    static constexpr long kFewestCells = 1024, kMostCells = 65536;
    static constexpr double kMargin = 1e-9;
    // kWorkOut is no premultiplied colour: a colour of alpha 0 is 0.
    ARGB from_, to_;
    uint32_t zero_, one_;
    long count_;
    double scale_ = 0;  // count_, for the lookups
    std::vector<uint32_t> cells_;
};

namespace {

std::atomic<bool> avx2Rows{true};

// Whether the processor has AVX2 and the rows may use it.
bool UseAvx2()
{
#if defined(ZV_GRADIENT_AVX2)
    static const bool have = __builtin_cpu_supports("avx2");
    return have && avx2Rows;
#else
    return false;
#endif
}

}  // namespace

void AllowAvx2Rows(bool allow) { avx2Rows = allow; }

template <class T>
Held<T>::Held() : p_(std::make_unique<T>())
{
}

template <class T>
Held<T>::Held(const Held& other) : p_(std::make_unique<T>(*other.p_))
{
}

template <class T>
Held<T>& Held<T>::operator=(const Held& other)
{
    *p_ = *other.p_;
    return *this;
}

template <class T>
Held<T>::~Held() = default;

QTransform DeviceAlignedTransform(const PaintSpace& space, const QPoint& origin)
{
    // Brush space -> device pixels (offset by origin) -> image -> back to world, so the
    // painter's own transform lands every texel on its device pixel.
    QTransform t = QTransform::fromTranslate(origin.x(), origin.y()) * space.deviceToImage;
    bool invertible = false;
    const QTransform inverse = space.worldToImage.inverted(&invertible);
    if (invertible) t = t * inverse;
    return t;
}

QBrush DeviceAlignedTexture(const QImage& tile, const PaintSpace& space, const QPoint& origin)
{
    QBrush brush(tile);
    brush.setTransform(DeviceAlignedTransform(space, origin));
    return brush;
}

}  // namespace detail

// ---------------------------------------------------------------- solid

Status SolidBrush::GetColor(Color* color) const
{
    if (!color) return Fail(InvalidParameter);
    color->SetValue(color_);
    return Ok;
}

Status SolidBrush::SetColor(const Color& color)
{
    color_ = color.GetValue();
    return Ok;
}

QBrush SolidBrush::ToQt(const detail::PaintSpace&) const { return QBrush(ToQColor(color_)); }

void SolidBrush::Describe(gdi::DrawCall* call) const
{
    Put(call, "brush.type", BrushTypeSolidColor);
    Put(call, "brush.argb", color_);
}

// ---------------------------------------------------------------- hatch

HatchBrush::HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor)
    : Brush(BrushTypeHatchFill), style_(hatchStyle), fore_(foreColor.GetValue()), back_(backColor.GetValue())
{
    uint8_t rows[8];
    valid_ = gdi::HatchTile(hatchStyle, rows);
    if (!valid_) last_ = hatchStyle >= HatchStyleMin && hatchStyle <= HatchStyleMax ? NotImplemented : InvalidParameter;
}

Status HatchBrush::GetForegroundColor(Color* color) const
{
    if (!color) return Fail(InvalidParameter);
    color->SetValue(fore_);
    return Ok;
}

Status HatchBrush::GetBackgroundColor(Color* color) const
{
    if (!color) return Fail(InvalidParameter);
    color->SetValue(back_);
    return Ok;
}

QImage HatchBrush::Tile() const
{
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    uint8_t rows[8];
    if (!gdi::HatchTile(style_, rows)) {
        tile.fill(0);
        return tile;
    }
    const uint32_t fore = Premultiply(fore_), back = Premultiply(back_);
    for (int y = 0; y < 8; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(tile.scanLine(y));
        for (int x = 0; x < 8; ++x) line[x] = gdi::HatchBit(rows, x, y) ? fore : back;
    }
    return tile;
}

QBrush HatchBrush::ToQt(const detail::PaintSpace& space) const
{
    if (!valid_) return QBrush(Qt::NoBrush);
    return detail::DeviceAlignedTexture(Tile(), space, space.renderingOrigin);
}

void HatchBrush::Describe(gdi::DrawCall* call) const
{
    Put(call, "brush.type", BrushTypeHatchFill);
    Put(call, "brush.hatch", style_);
    Put(call, "brush.argb", fore_);
    Put(call, "brush.back", back_);
}

// ---------------------------------------------------------------- transforms

Status TransformedBrush::SetTransform(const Matrix* matrix)
{
    if (!matrix) return Fail(InvalidParameter);
    REAL m[6];
    matrix->GetElements(m);
    transform_.SetElements(m[0], m[1], m[2], m[3], m[4], m[5]);
    return Ok;
}

Status TransformedBrush::GetTransform(Matrix* matrix) const
{
    if (!matrix) return Fail(InvalidParameter);
    REAL m[6];
    transform_.GetElements(m);
    matrix->SetElements(m[0], m[1], m[2], m[3], m[4], m[5]);
    return Ok;
}

Status TransformedBrush::ResetTransform() { return transform_.Reset(); }

Status TransformedBrush::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix) return Fail(InvalidParameter);
    return transform_.Multiply(matrix, order);
}

Status TransformedBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    return transform_.Translate(dx, dy, order);
}

Status TransformedBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return transform_.Scale(sx, sy, order); }

Status TransformedBrush::RotateTransform(REAL angle, MatrixOrder order) { return transform_.Rotate(angle, order); }

// ---------------------------------------------------------------- ramps

Status GradientRamp::SetBlend(const REAL* factors, const REAL* positions, INT count)
{
    if (!factors || !positions || count < 2) return InvalidParameter;
    if (positions[0] != 0 || positions[count - 1] != 1) return InvalidParameter;
    blendFactors.assign(factors, factors + count);
    blendPositions.assign(positions, positions + count);
    presetColors.clear();
    presetPositions.clear();
    return Ok;
}

Status GradientRamp::SetInterpolationColors(const Color* colors, const REAL* positions, INT count)
{
    if (!colors || !positions || count < 2) return InvalidParameter;
    if (positions[0] != 0 || positions[count - 1] != 1) return InvalidParameter;
    presetColors.clear();
    for (INT i = 0; i < count; ++i) presetColors.push_back(colors[i].GetValue());
    presetPositions.assign(positions, positions + count);
    blendFactors.clear();
    blendPositions.clear();
    return Ok;
}

ARGB GradientRamp::Between(ARGB from, ARGB to, REAL t) const
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto piecewise = [t](const std::vector<REAL>& pos, auto value) {
        for (size_t i = 1; i < pos.size(); ++i) {
            if (t <= pos[i]) {
                const REAL span = pos[i] - pos[i - 1];
                return value(i - 1, i, span > 0 ? (t - pos[i - 1]) / span : 1.0f);
            }
        }
        return value(pos.size() - 1, pos.size() - 1, 0.0f);
    };
    if (!presetColors.empty())
        return piecewise(presetPositions, [&](size_t a, size_t b, REAL u) { return Lerp(presetColors[a], presetColors[b], u); });
    if (!blendFactors.empty()) {
        const double f = piecewise(blendPositions, [&](size_t a, size_t b, REAL u) {
            return static_cast<double>(blendFactors[a] + (blendFactors[b] - blendFactors[a]) * u);
        });
        return Lerp(from, to, f);
    }
    return Lerp(from, to, t);
}

namespace {

// Stops for a Qt gradient.
QGradientStops Stops(const GradientRamp& ramp)
{
    QGradientStops stops;
    if (!ramp.presetColors.empty()) {
        for (size_t i = 0; i < ramp.presetColors.size(); ++i)
            stops.append({ramp.presetPositions[i], ToQColor(ramp.presetColors[i])});
    } else if (!ramp.blendFactors.empty()) {
        for (size_t i = 0; i < ramp.blendFactors.size(); ++i)
            stops.append({ramp.blendPositions[i], ToQColor(Lerp(ramp.first, ramp.last, ramp.blendFactors[i]))});
    } else {
        stops.append({0.0, ToQColor(ramp.first)});
        stops.append({1.0, ToQColor(ramp.last)});
    }
    // Qt wants strictly increasing positions.
    for (int i = 1; i < stops.size(); ++i)
        if (stops[i].first <= stops[i - 1].first) stops[i].first = std::nextafter(stops[i - 1].first, 2.0);
    return stops;
}

}  // namespace

struct LinearGradientBrush::Line {
    QPointF start, end;
};

// What a fill whose rows step by (tx, ty) in brush space needs of a fan, in fan order: for
// each place, its edge and the corners a row's rays may leave it by (its end when the rays
// turn the fan's way, its start otherwise), with where a row meets the ray through the
// corner.
struct FanSteps {
    struct Corner {
        double vx, vy;  // from the centre
        double inverse;  // 1 / (v x t)
        // How far from its zero the sign of v x (s + k t), as it is worked out, can be
        // wrong, per unit of |s| + k |t| (sums of the coordinates' sizes).
        double slack;
    };
    // 1 - the reach of its edge, along a row: at (sx, sy) + k (tx, ty) it is
    // 1 - (sx ey - sy ex) / (w x e) - k slope.
    struct Edge {
        double ex, ey;  // over w x e
        double slope;
    };
    std::vector<Corner> ends, starts;
    std::vector<Edge> edges;
    // FanRuns' walk for rows whose rays turn one way (forward) or the other: from place p on,
    // the runs' edges and the corners that end them are walk[start + k] from start =
    // Start(p), twice round the fan so that no walk wraps. A corner the rays cannot pass that
    // way has an infinite slack, so that its margin fails FanRuns' test as its sign did.
    struct Walk {
        // Each a list of its own, so that four runs are loaded at once.
        std::vector<double> ex, ey, slope;  // the edge's
        std::vector<double> vx, vy, inverse, slack;  // the corner's
    };
    Walk forward, backward;
    // Where the walk from place starts.
    size_t Start(int place, int way) const
    {
        return way > 0 ? static_cast<size_t>(place) : edges.size() - 1 - static_cast<size_t>(place);
    }
    // Room for FanRuns: per pixel, the runs that end there; per run, its edge's line, base
    // and slope (with room for four runs past the last, which AVX2 reads).
    mutable std::vector<uint32_t> ended;
    mutable std::vector<double> bases, slopes;
};

struct PathGradientBrush::Shape {
    struct Cache {
        unsigned generation = ~0u;
        QTransform deviceToBrush;
        QRect area;
        QImage tile;
    };
    // Where a ray from the centre may leave the outline, by the ray's direction, so that a
    // pixel's colour is found among a few edges instead of all of them. The directions are
    // cut into bins of equal pseudo-angle; a bin lists, in outline order, every edge seen
    // from the centre within it or a bin next to it, and every edge whose bearing cannot be
    // trusted (one that runs through or close to the centre).
    struct Crossings {
        struct Edge {
            double ex, ey;  // the edge, from its start to its end
            double wx, wy;  // its start, from the centre
            double reciprocal;  // 1 / (w x e)
        };
        bool made = false;
        int bins = 0;
        std::vector<Edge> edges;
        std::vector<uint32_t> first;  // per bin, where its edges start in listed; one past the end last
        std::vector<uint32_t> listed;
        std::vector<uint32_t> every;  // all edges, for a direction without a bin
        // When every ray from the centre leaves the outline once (each edge turns the same
        // way about the centre, once round in all), the edges that are not points, in
        // outline order, which is the order of their bearings; empty otherwise. Along a row
        // the bearing turns one way, so the edge a pixel's ray leaves by is the last
        // pixel's or one next to it.
        std::vector<uint32_t> fan;
        std::vector<int> fanPlace;  // per edge, its place in fan, -1 when not there
        double turn = 0;            // +1 or -1, the way the edges turn about the centre
    };
    // A boundary drawn as an ellipse has its crossings in closed form: the ray along d
    // leaves it at the share |d / radii| of the way.
    struct Ellipse {
        bool is = false;
        QPointF centre;
        double rx = 0, ry = 0;
        double inverseX = 0, inverseY = 0;
    };
    std::vector<QPointF> outline;  // flattened boundary, closed
    QPointF centerPoint;
    Ellipse ellipse;
    Crossings crossings;
    // The last texture made, for redrawing the same fill without evaluating it again.
    Cache cache;

    void MakeCrossings();
    // The edges to look at for the ray along (dx, dy), in outline order.
    const uint32_t* EdgesFor(double dx, double dy, size_t* count) const;
    // Whether the boundary's crossings are the ellipse's, seen from the centre: one colour
    // all round an ellipse seen from its own centre needs no edges.
    bool ClosedForm(size_t surroundColours) const
    {
        return ellipse.is && surroundColours == 1 && std::fabs(centerPoint.x() - ellipse.centre.x()) <= 1e-6 * ellipse.rx &&
               std::fabs(centerPoint.y() - ellipse.centre.y()) <= 1e-6 * ellipse.ry;
    }
    // Where the ray from the centre along (dx, dy) first leaves the outline, as the share of
    // the way there that (dx, dy) goes, with the edge and the place along it when asked; 0
    // when it never does.
    double Cross(double dx, double dy, size_t* edge, double* along) const;
    // Cross's share for the ray along (dx, dy) found from the fan, starting at the edge in
    // place *place of the fan (the last pixel's; -1 when none) and leaving there the edge
    // it found.
    double CrossFromFan(double dx, double dy, int* place) const;
    // The positions (as Locate has them, without a focus) of the points (sx, sy) + x (tx, ty)
    // from the centre, x from x0 to x0 + count - 1, into positions[x - x0] (which has room
    // for four more, written over as it goes). Along a row the
    // bearing turns one way, so the row is cut where it passes the fan's corners, and
    // between two cuts the share is linear in the point.
    // The pixels from the one it returns on (count when none) have their colours from the
    // table in colours[x - x0] instead of their positions.
    int FanRow(double sx, double sy, double tx, double ty, int x0, int count, double* positions,
               const FanSteps& steps, uint32_t* colours, const detail::ColourTable& table) const;
    // The fan's steps for rows stepping by (tx, ty).
    FanSteps Steps(double tx, double ty) const;
    // FanRow's runs from pixel x on, the first in the edge in place place of the fan, all
    // found at once: where each run ends is worked out, and a pixel takes the edge of the
    // runs ended before it, and the table's colour of its position, into colours. False,
    // with colours left as they were, where an end is too close to a pixel to tell without
    // FanRow's own test, or the rays turn past a corner the other way.
    bool FanRuns(double sx, double sy, int x, int w, int place, double rotation, int way, double size,
                 const FanSteps& steps, uint32_t* colours, const detail::ColourTable& table) const;
};

namespace {

// Grows with the angle of (x, y) from 0 to 4 over a full turn, without trigonometry.
double PseudoAngle(double x, double y)
{
    const double s = std::fabs(x) + std::fabs(y);
    if (y >= 0) return x >= 0 ? y / s : 1 - x / s;
    return x < 0 ? 2 - y / s : 3 + x / s;
}

const int kMaxCrossingBins = 32768;

// std::min(1.0, std::max(0.0, v)) without branches.
inline double Clamp01(double v)
{
#if defined(__SSE2__)
    // maxsd gives its second operand where either is not a number, as std::max(0.0, v) gives 0.
    return _mm_cvtsd_f64(_mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(1.0)));
#else
    return std::min(1.0, std::max(0.0, v));
#endif
}

// Where a point lies between the boundary (0) and the focus or centre (1), from the shares
// of the way to the boundary and to the focus that it goes along its ray from the centre
// (0 for one the ray never meets).
inline double PositionBetween(double outer, double inner)
{
    if (!(outer > 0)) return 1;
    if (inner > 0 && inner <= 1) return 1;  // within the focus
    if (outer >= 1) return 0;               // beyond the boundary
    if (inner > 0) return std::clamp((1 - outer) * inner / (inner - outer), 0.0, 1.0);
    return 1 - outer;
}

}  // namespace

namespace {

// Whether an edge from a to b (e between them, cross a x b) runs through or close to the
// centre: its lengths' test, with hypot where the squares cannot tell it surely.
bool AllBearings(double ax, double ay, double bx, double by, double ex, double ey, double cross)
{
    auto exact = [&]() {
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by), le = std::hypot(ex, ey);
        return !std::isfinite(la) || !std::isfinite(lb) || !std::isfinite(cross) || std::min(la, lb) <= 1e-4 * le ||
               std::fabs(cross) <= 1e-9 * la * lb;
    };
    // The squares of the lengths, far from overflowing or losing precision, stand for them
    // to within a few units in the last place: a test that passes or fails by more than a
    // millionth is the same with them.
    const double qa = ax * ax + ay * ay, qb = bx * bx + by * by, qe = ex * ex + ey * ey;
    auto plain = [](double q) { return q > 1e-100 && q < 1e100; };
    if (!plain(qa) || !plain(qb) || !plain(qe) || !std::isfinite(cross)) return exact();
    const double shortest = std::min(qa, qb), near = 1e-8 * qe;
    const double crossSquared = cross * cross, flat = 1e-18 * qa * qb;
    const double tight = 1e-6;
    if (std::fabs(shortest - near) <= tight * near || std::fabs(crossSquared - flat) <= tight * flat) return exact();
    return shortest < near || crossSquared < flat;
}

}  // namespace

void PathGradientBrush::Shape::MakeCrossings()
{
    Crossings& c = crossings;
    c.made = true;
    const size_t n = outline.size();
    c.edges.resize(n);
    c.every.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = outline[i], b = outline[(i + 1) % n];
        const QPointF e = b - a, w = a - centerPoint;
        c.edges[i] = Crossings::Edge{e.x(), e.y(), w.x(), w.y(), 1 / (w.x() * e.y() - w.y() * e.x())};
        c.every[i] = static_cast<uint32_t>(i);
    }
    // Each edge's bearing from the centre as a span of pseudo-angle, or every direction.
    struct Span {
        double from, to;  // counter-clockwise from from to to
        bool all;
    };
    std::vector<Span> spans(n);
    for (size_t i = 0; i < n; ++i) {
        const Crossings::Edge& k = c.edges[i];
        const double ax = k.wx, ay = k.wy, bx = k.wx + k.ex, by = k.wy + k.ey;
        const double cross = ax * by - ay * bx;
        Span& s = spans[i];
        s.all = AllBearings(ax, ay, bx, by, k.ex, k.ey, cross);
        if (s.all) continue;
        s.from = cross > 0 ? PseudoAngle(ax, ay) : PseudoAngle(bx, by);
        s.to = cross > 0 ? PseudoAngle(bx, by) : PseudoAngle(ax, ay);
    }
    // As many bins as keep the lists short; fewer when the spans are so wide that the lists
    // would hold many times the edges.
    int bins = 16;
    while (bins < kMaxCrossingBins && static_cast<size_t>(bins) < 8 * n) bins *= 2;
    auto binOf = [](double angle, int count) { return std::min(count - 1, static_cast<int>(angle * count / 4)); };
    auto extent = [&](const Span& s, int count, int* lo) {
        if (s.all) {
            *lo = 0;
            return count;
        }
        // One bin more each side covers the rounding of the bearings.
        *lo = binOf(s.from, count) - 1;
        const int hi = binOf(s.to, count) + 1;
        const int covered = ((hi - *lo) % count + count) % count + 1;
        return std::min(count, covered);
    };
    for (;; bins /= 2) {
        size_t total = 0;
        int lo = 0;
        for (const Span& s : spans) total += static_cast<size_t>(extent(s, bins, &lo));
        if (bins <= 16 || total <= 8 * (n + static_cast<size_t>(bins))) break;
    }
    c.bins = bins;
    // The fan, when the edges turn one way about the centre, once round.
    c.fan.clear();
    c.fanPlace.assign(n, -1);
    double turned = 0;
    for (size_t i = 0; i < n; ++i) {
        const Crossings::Edge& k = c.edges[i];
        if (k.ex == 0 && k.ey == 0) continue;
        const double ax = k.wx, ay = k.wy, bx = k.wx + k.ex, by = k.wy + k.ey;
        const double cross = ax * by - ay * bx;
        const double way = cross > 0 ? 1 : -1;
        if (spans[i].all || (!c.fan.empty() && way != c.turn)) {
            c.fan.clear();
            break;
        }
        c.turn = way;
        turned += std::atan2(cross, ax * bx + ay * by);
        c.fanPlace[i] = static_cast<int>(c.fan.size());
        c.fan.push_back(static_cast<uint32_t>(i));
    }
    if (c.fan.size() < 3 || std::fabs(std::fabs(turned) - 2 * kPi) > 1e-6) c.fan.clear();
    if (c.fan.empty()) c.fanPlace.assign(n, -1);
    c.first.assign(static_cast<size_t>(bins) + 1, 0);
    // The bins from lo on, round from the last to the first.
    auto firstBin = [bins](int lo) { return (lo % bins + bins) % bins; };
    auto nextBin = [bins](int b) { return b + 1 == bins ? 0 : b + 1; };
    for (const Span& s : spans) {
        int lo = 0;
        const int count = extent(s, bins, &lo);
        for (int k = 0, b = firstBin(lo); k < count; ++k, b = nextBin(b)) ++c.first[static_cast<size_t>(b) + 1];
    }
    for (int b = 0; b < bins; ++b) c.first[static_cast<size_t>(b) + 1] += c.first[static_cast<size_t>(b)];
    c.listed.resize(c.first.back());
    std::vector<uint32_t> next(c.first.begin(), c.first.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        int lo = 0;
        const int count = extent(spans[i], bins, &lo);
        for (int k = 0, b = firstBin(lo); k < count; ++k, b = nextBin(b)) c.listed[next[static_cast<size_t>(b)]++] = static_cast<uint32_t>(i);
    }
}

const uint32_t* PathGradientBrush::Shape::EdgesFor(double dx, double dy, size_t* count) const
{
    const Crossings& c = crossings;
    if (std::isfinite(dx) && std::isfinite(dy) && c.bins > 0) {
        const double angle = PseudoAngle(dx, dy);
        if (angle >= 0 && angle <= 4) {
            const size_t b = static_cast<size_t>(std::min(c.bins - 1, static_cast<int>(angle * c.bins / 4)));
            *count = c.first[b + 1] - c.first[b];
            return c.listed.data() + c.first[b];
        }
    }
    *count = c.every.size();
    return c.every.data();
}

struct TextureBrush::Tile {
    QImage image;
};

template class detail::Held<LinearGradientBrush::Line>;
template class detail::Held<PathGradientBrush::Shape>;
template class detail::Held<TextureBrush::Tile>;

// ---------------------------------------------------------------- linear gradient

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : TransformedBrush(BrushTypeLinearGradient)
{
    ramp_.first = c1.GetValue();
    ramp_.last = c2.GetValue();
    line_->start = QPointF(p1.X, p1.Y);
    line_->end = QPointF(p2.X, p2.Y);
    if (line_->start == line_->end) last_ = OutOfMemory;  // as the platform answers a degenerate gradient
    rect_ = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2)
    : LinearGradientBrush(PointF(p1), PointF(p2), c1, c2)
{
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : TransformedBrush(BrushTypeLinearGradient)
{
    ramp_.first = c1.GetValue();
    ramp_.last = c2.GetValue();
    static const REAL angles[] = {0, 90, 45, 135};
    const int m = mode >= LinearGradientModeHorizontal && mode <= LinearGradientModeBackwardDiagonal ? mode : 0;
    if (m != mode) last_ = InvalidParameter;
    SetUp(rect, angles[m], true);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : LinearGradientBrush(RectF(rect), c1, c2, mode)
{
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle,
                                         BOOL isAngleScalable)
    : TransformedBrush(BrushTypeLinearGradient)
{
    ramp_.first = c1.GetValue();
    ramp_.last = c2.GetValue();
    SetUp(rect, angle, isAngleScalable != FALSE);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, REAL angle,
                                         BOOL isAngleScalable)
    : LinearGradientBrush(RectF(rect), c1, c2, angle, isAngleScalable)
{
}

void LinearGradientBrush::SetUp(const RectF& rect, REAL angle, bool scalable)
{
    rect_ = rect;
    if (!(rect.Width > 0) || !(rect.Height > 0)) {
        last_ = OutOfMemory;
        line_->start = QPointF(rect.X, rect.Y);
        line_->end = line_->start + QPointF(1, 0);
        return;
    }
    // t is linear in the point: t = g . p + c. The first colour sits on the rectangle's
    // corner that comes first along the angle, the second on the opposite corner. With a
    // scalable angle the angle is taken in the unit square and stretched with the box.
    const double a = angle * kPi / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    double gx, gy;
    if (scalable) {
        gx = dx / rect.Width;
        gy = dy / rect.Height;
    } else {
        gx = dx;
        gy = dy;
    }
    const double corners[4][2] = {{rect.X, rect.Y},
                                  {rect.X + rect.Width, rect.Y},
                                  {rect.X, rect.Y + rect.Height},
                                  {rect.X + rect.Width, rect.Y + rect.Height}};
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const auto& c : corners) {
        const double v = gx * c[0] + gy * c[1];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double range = hi - lo;
    gx /= range;
    gy /= range;
    const double offset = -lo / range;
    // The point where t = 0 nearest the origin of the gradient line, and one unit along g.
    const double g2 = gx * gx + gy * gy;
    line_->start = QPointF(-offset * gx / g2, -offset * gy / g2);
    line_->end = line_->start + QPointF(gx / g2, gy / g2);
}

REAL LinearGradientBrush::PositionAt(const PointF& p) const
{
    const QPointF d = line_->end - line_->start;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    if (len2 <= 0) return 0;
    return static_cast<REAL>(((p.X - line_->start.x()) * d.x() + (p.Y - line_->start.y()) * d.y()) / len2);
}

Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2)
{
    ramp_.first = c1.GetValue();
    ramp_.last = c2.GetValue();
    return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    if (!colors) return Fail(InvalidParameter);
    colors[0].SetValue(ramp_.first);
    colors[1].SetValue(ramp_.last);
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect) return Fail(InvalidParameter);
    *rect = rect_;
    return Ok;
}

Status LinearGradientBrush::SetGammaCorrection(BOOL use)
{
    gamma_ = use;
    return Ok;
}

Status LinearGradientBrush::SetBlend(const REAL* f, const REAL* p, INT count) { return Fail(ramp_.SetBlend(f, p, count)); }

Status LinearGradientBrush::SetInterpolationColors(const Color* c, const REAL* p, INT count)
{
    return Fail(ramp_.SetInterpolationColors(c, p, count));
}

Status LinearGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    TriangularBlend(focus, scale, &ramp_);
    return Ok;
}

Status LinearGradientBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    BellBlend(focus, scale, &ramp_);
    return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    if (wrapMode < WrapModeTile || wrapMode >= WrapModeClamp) return Fail(InvalidParameter);
    wrap_ = wrapMode;
    return Ok;
}

QBrush LinearGradientBrush::ToQt(const detail::PaintSpace&) const
{
    QLinearGradient g(line_->start, line_->end);
    g.setStops(Stops(ramp_));
    g.setSpread(wrap_ == WrapModeTileFlipX || wrap_ == WrapModeTileFlipXY ? QGradient::ReflectSpread
                                                                          : QGradient::RepeatSpread);
    QBrush brush(g);
    brush.setTransform(transform_.ToQt());
    return brush;
}

void LinearGradientBrush::Describe(gdi::DrawCall* call) const
{
    Put(call, "brush.type", BrushTypeLinearGradient);
    Put(call, "brush.argb", ramp_.first);
    Put(call, "brush.argb2", ramp_.last);
    Put(call, "brush.dx", transform_.OffsetX());
    Put(call, "brush.dy", transform_.OffsetY());
}

// ---------------------------------------------------------------- path gradient

PathGradientBrush::PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode)
    : TransformedBrush(BrushTypePathGradient), wrap_(wrapMode)
{
    GraphicsPath path;
    if (!points || count < 2) {
        last_ = count < 2 ? OutOfMemory : InvalidParameter;
    } else {
        path.AddLines(points, count);
        path.CloseFigure();
    }
    SetUp(path);
}

PathGradientBrush::PathGradientBrush(const Point* points, INT count, WrapMode wrapMode)
    : TransformedBrush(BrushTypePathGradient), wrap_(wrapMode)
{
    GraphicsPath path;
    if (!points || count < 2) {
        last_ = count < 2 ? OutOfMemory : InvalidParameter;
    } else {
        path.AddLines(points, count);
        path.CloseFigure();
    }
    SetUp(path);
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path)
    : TransformedBrush(BrushTypePathGradient), wrap_(WrapModeClamp)
{
    if (!path) {
        last_ = InvalidParameter;
        SetUp(GraphicsPath());
        return;
    }
    SetUp(*path);
}

void PathGradientBrush::SetUp(const GraphicsPath& path)
{
    points_ = path.Points();
    boundary_.Reset();
    boundary_.AddPath(&path, FALSE);
    boundary_.CloseAllFigures();
    surround_.assign(1, Color::White);

    // Flatten the first figure, remembering for each vertex where it lies between the
    // path's own points (for the surround colours).
    shape_->outline.clear();
    shape_->crossings.made = false;
    outlineIndex_.clear();
    const std::vector<BYTE>& types = path.Types();
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        const BYTE kind = types[i] & PathPointTypePathTypeMask;
        if (i > 0 && kind == PathPointTypeStart) break;
        const QPointF p(points_[i].X, points_[i].Y);
        if (kind == PathPointTypeBezier && i + 2 < n && !shape_->outline.empty()) {
            std::vector<QPointF> flat;
            conv::FlattenBezier(shape_->outline.back(), p, QPointF(points_[i + 1].X, points_[i + 1].Y),
                                QPointF(points_[i + 2].X, points_[i + 2].Y), conv::kFlatness, &flat);
            const REAL from = static_cast<REAL>(i - 1), to = static_cast<REAL>(i + 2);
            for (size_t k = 0; k < flat.size(); ++k) {
                shape_->outline.push_back(flat[k]);
                outlineIndex_.push_back(from + (to - from) * static_cast<REAL>(k + 1) / flat.size());
            }
            i += 2;
        } else {
            shape_->outline.push_back(p);
            outlineIndex_.push_back(static_cast<REAL>(i));
        }
        if (types[i] & PathPointTypeCloseSubpath) break;
    }

    // An ellipse's first figure is its four quarters (gdiplus/conventions).
    shape_->ellipse = Shape::Ellipse();
    if (n >= 13 && (types[0] & PathPointTypePathTypeMask) == PathPointTypeStart && (types[12] & PathPointTypeCloseSubpath)) {
        float left = points_[0].X, right = left, top = points_[0].Y, bottom = top;
        bool curves = true;
        for (size_t i = 1; i < 13; ++i) {
            curves = curves && (types[i] & PathPointTypePathTypeMask) == PathPointTypeBezier;
            left = std::min(left, points_[i].X);
            right = std::max(right, points_[i].X);
            top = std::min(top, points_[i].Y);
            bottom = std::max(bottom, points_[i].Y);
        }
        const RectF box(left, top, right - left, bottom - top);
        const std::vector<PointF> drawn = conv::EllipseBeziers(box);
        const double tolerance = 1e-5 * std::max<double>(box.Width, box.Height);
        bool same = curves && box.Width > 0 && box.Height > 0 && drawn.size() == 13 && std::isfinite(tolerance);
        for (size_t i = 0; same && i < 13; ++i)
            same = std::fabs(drawn[i].X - points_[i].X) <= tolerance && std::fabs(drawn[i].Y - points_[i].Y) <= tolerance;
        if (same) {
            shape_->ellipse.is = true;
            shape_->ellipse.centre = QPointF(box.X + box.Width / 2.0, box.Y + box.Height / 2.0);
            shape_->ellipse.rx = box.Width / 2.0;
            shape_->ellipse.ry = box.Height / 2.0;
            shape_->ellipse.inverseX = 1 / shape_->ellipse.rx;
            shape_->ellipse.inverseY = 1 / shape_->ellipse.ry;
        }
    }

    // The centroid of the boundary's area (the mean of its vertices when it has none).
    double area = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < shape_->outline.size(); ++i) {
        const QPointF& a = shape_->outline[i];
        const QPointF& b = shape_->outline[(i + 1) % shape_->outline.size()];
        const double cross = a.x() * b.y() - b.x() * a.y();
        area += cross;
        cx += (a.x() + b.x()) * cross;
        cy += (a.y() + b.y()) * cross;
    }
    if (std::fabs(area) > 1e-9) {
        shape_->centerPoint = QPointF(cx / (3 * area), cy / (3 * area));
    } else if (!shape_->outline.empty()) {
        QPointF sum;
        for (const QPointF& p : shape_->outline) sum += p;
        shape_->centerPoint = sum / static_cast<qreal>(shape_->outline.size());
    }
}

Status PathGradientBrush::GetCenterColor(Color* color) const
{
    if (!color) return Fail(InvalidParameter);
    color->SetValue(center_);
    return Ok;
}

Status PathGradientBrush::SetCenterColor(const Color& color)
{
    ++generation_;
    center_ = color.GetValue();
    return Ok;
}

Status PathGradientBrush::GetSurroundColors(Color* colors, INT* count) const
{
    if (!colors || !count || *count < static_cast<INT>(surround_.size())) return Fail(InvalidParameter);
    for (size_t i = 0; i < surround_.size(); ++i) colors[i].SetValue(surround_[i]);
    *count = static_cast<INT>(surround_.size());
    return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, INT* count)
{
    ++generation_;
    if (!colors || !count || *count < 1 || *count > static_cast<INT>(points_.size())) return Fail(InvalidParameter);
    surround_.clear();
    for (INT i = 0; i < *count; ++i) surround_.push_back(colors[i].GetValue());
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* point) const
{
    if (!point) return Fail(InvalidParameter);
    *point = PointF(static_cast<REAL>(shape_->centerPoint.x()), static_cast<REAL>(shape_->centerPoint.y()));
    return Ok;
}

Status PathGradientBrush::GetCenterPoint(Point* point) const
{
    if (!point) return Fail(InvalidParameter);
    *point = Point(conv::RoundToInt(shape_->centerPoint.x()), conv::RoundToInt(shape_->centerPoint.y()));
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const PointF& point)
{
    ++generation_;
    shape_->centerPoint = QPointF(point.X, point.Y);
    shape_->crossings.made = false;
    return Ok;
}

Status PathGradientBrush::SetCenterPoint(const Point& point) { return SetCenterPoint(PointF(point)); }

Status PathGradientBrush::GetRectangle(RectF* rect) const
{
    if (!rect) return Fail(InvalidParameter);
    return boundary_.GetBounds(rect);
}

Status PathGradientBrush::SetGammaCorrection(BOOL use)
{
    gamma_ = use;
    return Ok;
}

Status PathGradientBrush::SetBlend(const REAL* f, const REAL* p, INT count)
{
    ++generation_;
    return Fail(ramp_.SetBlend(f, p, count));
}

Status PathGradientBrush::SetInterpolationColors(const Color* c, const REAL* p, INT count)
{
    ++generation_;
    return Fail(ramp_.SetInterpolationColors(c, p, count));
}

Status PathGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale)
{
    ++generation_;
    TriangularBlend(focus, scale, &ramp_);
    return Ok;
}

Status PathGradientBrush::SetBlendBellShape(REAL focus, REAL scale)
{
    ++generation_;
    BellBlend(focus, scale, &ramp_);
    return Ok;
}

Status PathGradientBrush::SetFocusScales(REAL xScale, REAL yScale)
{
    if (!std::isfinite(xScale) || !std::isfinite(yScale)) return Fail(InvalidParameter);
    ++generation_;
    focusX_ = xScale;
    focusY_ = yScale;
    return Ok;
}

Status PathGradientBrush::GetFocusScales(REAL* xScale, REAL* yScale) const
{
    if (!xScale || !yScale) return Fail(InvalidParameter);
    *xScale = focusX_;
    *yScale = focusY_;
    return Ok;
}

Status PathGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return Fail(InvalidParameter);
    wrap_ = wrapMode;
    return Ok;
}

double PathGradientBrush::Shape::Cross(double dx, double dy, size_t* edge, double* along) const
{
    // The ray's parameter where it meets an edge is w x e / (d x e): its reciprocal, which
    // the first crossing has largest, needs no division per edge, nor does the test that
    // the meeting lies on the edge.
    double nearest = 0, bestAt = 0, bestSize = 1;
    size_t count = 0, best = 0;
    const uint32_t* edges = EdgesFor(dx, dy, &count);
    for (size_t j = 0; j < count; ++j) {
        const Crossings::Edge& k = crossings.edges[edges[j]];
        const double den = dx * k.ey - dy * k.ex;
        const double side = k.wx * dy - k.wy * dx;  // where along the edge, times den
        const double size = std::fabs(den), at = den < 0 ? -side : side;
        const double reach = den * k.reciprocal;
        // One test of them all, without branches that a pixel's neighbour would not predict.
        const bool nearer = (size >= 1e-12) & (at >= -1e-9 * size) & (at <= (1 + 1e-9) * size) & (reach > nearest) &
                            (reach < 1e12);
        nearest = nearer ? reach : nearest;
        best = nearer ? j : best;
        bestAt = nearer ? at : bestAt;
        bestSize = nearer ? size : bestSize;
    }
    if (nearest > 0 && edge) {
        *edge = edges[best];
        *along = bestAt / bestSize;
    }
    return nearest;
}

double PathGradientBrush::Shape::CrossFromFan(double dx, double dy, int* place) const
{
    const Crossings& c = crossings;
    const int count = static_cast<int>(c.fan.size());
    int k = *place;
    // Step towards the bearing of (dx, dy) while it lies outside the edge's span; a walk
    // longer than the fan, or a ray that meets the edge found badly, is left to Cross.
    for (int steps = 0; k >= 0; ++steps) {
        if (steps > count) {
            k = -1;
            break;
        }
        const Crossings::Edge& e = c.edges[c.fan[static_cast<size_t>(k)]];
        if (c.turn * (e.wx * dy - e.wy * dx) < 0) {
            k = k == 0 ? count - 1 : k - 1;
        } else if (c.turn * (dx * (e.wy + e.ey) - dy * (e.wx + e.ex)) < 0) {
            k = k == count - 1 ? 0 : k + 1;
        } else {
            // Cross's arithmetic for this edge.
            const double den = dx * e.ey - dy * e.ex;
            const double side = e.wx * dy - e.wy * dx;
            const double size = std::fabs(den), at = den < 0 ? -side : side;
            const double reach = den * e.reciprocal;
            if (size >= 1e-12 && at >= -1e-9 * size && at <= (1 + 1e-9) * size && reach > 0 && reach < 1e12) {
                *place = k;
                return reach;
            }
            k = -1;
        }
    }
    size_t edge = 0;
    double along = 0;
    const double share = Cross(dx, dy, &edge, &along);
    *place = share > 0 ? c.fanPlace[edge] : -1;
    return share;
}

FanSteps PathGradientBrush::Shape::Steps(double tx, double ty) const
{
    FanSteps steps;
    const Crossings& c = crossings;
    auto corner = [&](double vx, double vy) {
        const double across = vx * ty - vy * tx;
        // The product's rounding (a few units in the last place of |v| (|s| + k |t|)) and
        // that of the zero worked out from it, over a pixel's step in the product, with room
        // to spare.
        const double slack = 4e-15 * (std::fabs(vx) + std::fabs(vy)) / std::fabs(across);
        return FanSteps::Corner{vx, vy, 1 / across, std::isfinite(slack) ? slack : HUGE_VAL};
    };
    for (const uint32_t i : c.fan) {
        const Crossings::Edge& e = c.edges[i];
        steps.ends.push_back(corner(e.wx + e.ex, e.wy + e.ey));
        steps.starts.push_back(corner(e.wx, e.wy));
        steps.edges.push_back({e.ex * e.reciprocal, e.ey * e.reciprocal, (tx * e.ey - ty * e.ex) * e.reciprocal});
    }
    // The walks: for rows that sweep forward (rotation 1) the rays turn the fan's way
    // (way = turn), for the others (rotation -1) against it.
    const size_t n = steps.edges.size();
    for (const int rotation : {1, -1}) {
        FanSteps::Walk& walk = rotation > 0 ? steps.forward : steps.backward;
        const int way = rotation * static_cast<int>(c.turn);
        const std::vector<FanSteps::Corner>& corners = way > 0 ? steps.ends : steps.starts;
        for (std::vector<double>* list : {&walk.ex, &walk.ey, &walk.slope, &walk.vx, &walk.vy, &walk.inverse, &walk.slack})
            list->resize(2 * n);
        for (size_t j = 0; j < 2 * n; ++j) {
            const size_t place = way > 0 ? j % n : n - 1 - j % n;
            const FanSteps::Edge& e = steps.edges[place];
            const FanSteps::Corner& v = corners[place];
            walk.ex[j] = e.ex;
            walk.ey[j] = e.ey;
            walk.slope[j] = e.slope;
            walk.vx[j] = v.vx;
            walk.vy[j] = v.vy;
            walk.inverse[j] = v.inverse;
            walk.slack[j] = rotation * v.inverse > 0 ? v.slack : HUGE_VAL;
        }
    }
    return steps;
}

namespace {

// What FanRuns walks through for a row: from walk entry start on, the row's runs, pixel x
// to w, of at most edges + 1 runs; out, each run's line and the runs ended at each pixel.
struct FanRunsFrom {
    const FanSteps::Walk& walk;
    size_t start;
    double sx, sy;
    int x, w, edges;
    double size;
    double *bases, *slopes;
    uint32_t* ended;
};

// FanRow's runs, as it finds them, with its test left out where it cannot change the end:
// from run runs on, with the end so far. False where an end is too close to a pixel to tell.
bool FanRunsOn(const FanRunsFrom& f, int runs, int end)
{
    const FanSteps::Walk& k = f.walk;
    const double last = f.w - 1;
    for (size_t j = f.start + static_cast<size_t>(runs);; ++runs, ++j) {
        if (runs > f.edges) return false;
        f.bases[runs] = 1 - (f.sx * k.ey[j] - f.sy * k.ex[j]);
        f.slopes[runs] = k.slope[j];
        const double zero = (k.vy[j] * f.sx - k.vx[j] * f.sy) * k.inverse[j];
        const double margin = k.slack[j] * f.size;
        const double low = zero - margin, high = zero + margin;
        if (!(margin < 0.25)) return false;
        if (low > last) return true;  // this run reaches the row's end
        if (low > -1) {
            const int first = static_cast<int>(low + 1);
            if (high >= f.w || first != static_cast<int>(high + 1)) return false;
            end = std::max(end, first);
        }
        if (end >= f.w) return true;
        ++f.ended[end - f.x];
    }
}

#if defined(ZV_GRADIENT_AVX2)
// FanRunsOn's runs four at a time, as long as none of the four ends the row or cannot be
// told: the same arithmetic, lane by lane. Leaves *runs and *end where FanRunsOn goes on.
__attribute__((target("avx2"))) void FanRunsAvx2(const FanRunsFrom& f, int* runsOut, int* endOut)
{
    const FanSteps::Walk& k = f.walk;
    const __m256d sx = _mm256_set1_pd(f.sx), sy = _mm256_set1_pd(f.sy), size = _mm256_set1_pd(f.size);
    const __m256d one = _mm256_set1_pd(1.0), quarter = _mm256_set1_pd(0.25), minusOne = _mm256_set1_pd(-1.0);
    const __m256d last = _mm256_set1_pd(f.w - 1), w = _mm256_set1_pd(f.w);
    const __m128i wLess1 = _mm_set1_epi32(f.w - 1);
    int runs = 0, end = f.x;
    alignas(16) int ends[4];
    for (; runs + 3 <= f.edges; runs += 4) {
        const size_t j = f.start + static_cast<size_t>(runs);
        const __m256d ex = _mm256_loadu_pd(&k.ex[j]), ey = _mm256_loadu_pd(&k.ey[j]);
        const __m256d vx = _mm256_loadu_pd(&k.vx[j]), vy = _mm256_loadu_pd(&k.vy[j]);
        // Multiplied and added apart (no fused multiply-add without FMA), as FanRunsOn does.
        _mm256_storeu_pd(f.bases + runs, _mm256_sub_pd(one, _mm256_sub_pd(_mm256_mul_pd(sx, ey), _mm256_mul_pd(sy, ex))));
        _mm256_storeu_pd(f.slopes + runs, _mm256_loadu_pd(&k.slope[j]));
        const __m256d zero =
            _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(vy, sx), _mm256_mul_pd(vx, sy)), _mm256_loadu_pd(&k.inverse[j]));
        const __m256d margin = _mm256_mul_pd(_mm256_loadu_pd(&k.slack[j]), size);
        const __m256d low = _mm256_sub_pd(zero, margin), high = _mm256_add_pd(zero, margin);
        const int bad = _mm256_movemask_pd(_mm256_cmp_pd(margin, quarter, _CMP_NLT_UQ));
        const int stop = _mm256_movemask_pd(_mm256_cmp_pd(low, last, _CMP_GT_OQ));
        const __m256d setMask = _mm256_cmp_pd(low, minusOne, _CMP_GT_OQ);
        const int set = _mm256_movemask_pd(setMask);
        const __m128i first = _mm256_cvttpd_epi32(_mm256_add_pd(low, one));
        const __m128i firstOfHigh = _mm256_cvttpd_epi32(_mm256_add_pd(high, one));
        const int beyond = _mm256_movemask_pd(_mm256_cmp_pd(high, w, _CMP_GE_OQ));
        const int differ = 0xF & ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(first, firstOfHigh)));
        const int past = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(first, wLess1)));
        // Anything but a run that ends within the row where it can be told: FanRunsOn's.
        if (bad | stop | (set & (beyond | differ | past))) break;
        // Each run's end: the largest first pixel so far (0 where a run has none, as end
        // is at least x, which is not below 0).
        const __m128i set32 = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(setMask), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)));
        __m128i e = _mm_and_si128(first, set32);
        e = _mm_max_epi32(e, _mm_slli_si128(e, 4));
        e = _mm_max_epi32(e, _mm_slli_si128(e, 8));
        e = _mm_max_epi32(e, _mm_set1_epi32(end));
        _mm_store_si128(reinterpret_cast<__m128i*>(ends), e);
        ++f.ended[ends[0] - f.x];
        ++f.ended[ends[1] - f.x];
        ++f.ended[ends[2] - f.x];
        ++f.ended[ends[3] - f.x];
        end = ends[3];
    }
    *runsOut = runs;
    *endOut = end;
}

// FanRuns' pixels to their colours four at a time, where the four take their lines from at
// most four runs in a row (the lines are moved into their lanes, not gathered); the others
// one at a time. The same arithmetic as one at a time. The pixels done, a multiple of
// four; *run is the run of the last of them.
__attribute__((target("avx2"))) size_t FanPixelsAvx2(const uint32_t* ended, const double* bases, const double* slopes,
                                                     int x, size_t pixels, const detail::ColourTable& table,
                                                     uint32_t* colours, size_t* runIO)
{
    const uint32_t* cells = table.Cells();
    const __m256d scale = _mm256_set1_pd(table.Scale()), zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3), ones = _mm_set1_epi32(1);
    alignas(32) double t[4];
    alignas(16) int at[4];
    size_t run = *runIO, k = 0;
    for (; k + 4 <= pixels; k += 4) {
        // The runs ended up to each of the four pixels.
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ended + k));
        d = _mm_add_epi32(d, _mm_slli_si128(d, 4));
        d = _mm_add_epi32(d, _mm_slli_si128(d, 8));
        const int total = _mm_extract_epi32(d, 3);
        if (total > 3) {
            for (size_t i = k; i < k + 4; ++i) {
                run += ended[i];
                colours[i] = table.AtWithin(Clamp01(bases[run] - (x + static_cast<int>(i)) * slopes[run]));
            }
            continue;
        }
        // Lane i takes the line of run + d_i: its two halves, 2 d_i and 2 d_i + 1.
        const __m128i twice = _mm_add_epi32(d, d), after = _mm_add_epi32(twice, ones);
        const __m256i halves = _mm256_set_m128i(_mm_unpackhi_epi32(twice, after), _mm_unpacklo_epi32(twice, after));
        const __m256d base = _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(bases + run)), halves));
        const __m256d slope = _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(slopes + run)), halves));
        const __m256d column = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x + static_cast<int>(k)), lanes));
        // Clamp01's order: the larger with 0 (0 where not a number), then the smaller with 1.
        const __m256d position = _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(base, _mm256_mul_pd(column, slope)), zero), one);
        _mm256_store_pd(t, position);
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm256_cvttpd_epi32(_mm256_mul_pd(position, scale)));
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = cells[at[i]];
            colours[k + static_cast<size_t>(i)] = c != detail::ColourTable::kWorkOut ? c : table.At(t[i]);
        }
        run += static_cast<size_t>(total);
    }
    *runIO = run;
    return k;
}

// The colours of an ellipse's row from grid pixel x on (its positions as the rows' own two
// at a time have them), four at a time: the pixels done, a multiple of four.
__attribute__((target("avx2"))) int EllipseColoursAvx2(double startX, double startY, double stepX, double stepY,
                                                       double inverseX, double inverseY, int x, int end,
                                                       const detail::ColourTable& table, uint32_t* colours)
{
    const uint32_t* cells = table.Cells();
    const __m256d sx = _mm256_set1_pd(startX), sy = _mm256_set1_pd(startY);
    const __m256d tx = _mm256_set1_pd(stepX), ty = _mm256_set1_pd(stepY);
    const __m256d ix = _mm256_set1_pd(inverseX), iy = _mm256_set1_pd(inverseY), one = _mm256_set1_pd(1.0);
    const __m256d scale = _mm256_set1_pd(table.Scale());
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    alignas(32) double t[4];
    alignas(16) int at[4];
    int k = 0;
    for (; x + k + 4 <= end; k += 4) {
        const __m256d column = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x + k), lanes));
        const __m256d u = _mm256_mul_pd(_mm256_add_pd(sx, _mm256_mul_pd(column, tx)), ix);
        const __m256d v = _mm256_mul_pd(_mm256_add_pd(sy, _mm256_mul_pd(column, ty)), iy);
        const __m256d share = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(u, u), _mm256_mul_pd(v, v)));
        const __m256d position = _mm256_max_pd(_mm256_sub_pd(one, share), _mm256_setzero_pd());
        _mm256_store_pd(t, position);
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm256_cvttpd_epi32(_mm256_mul_pd(position, scale)));
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = cells[at[i]];
            colours[k + i] = c != detail::ColourTable::kWorkOut ? c : table.At(t[i]);
        }
    }
    return k;
}
#endif

}  // namespace

bool PathGradientBrush::Shape::FanRuns(double sx, double sy, int x, int w, int place, double rotation, int way,
                                      double size, const FanSteps& steps, uint32_t* colours,
                                      const detail::ColourTable& table) const
{
    const int edges = static_cast<int>(steps.edges.size());
    const size_t pixels = static_cast<size_t>(w - x);
    if (steps.ended.size() < pixels + 1) steps.ended.resize(pixels + 1);
    std::memset(steps.ended.data(), 0, (pixels + 1) * sizeof(uint32_t));
    if (steps.bases.size() < static_cast<size_t>(edges) + 8) {
        steps.bases.resize(static_cast<size_t>(edges) + 8);
        steps.slopes.resize(static_cast<size_t>(edges) + 8);
    }
    double* bases = steps.bases.data();
    double* slopes = steps.slopes.data();
    uint32_t* ended = steps.ended.data();
    const FanSteps::Walk& walk = rotation > 0 ? steps.forward : steps.backward;
    const FanRunsFrom from{walk, steps.Start(place, way), sx, sy, x, w, edges, size, bases, slopes, ended};
    int runs = 0, end = x;
#if defined(ZV_GRADIENT_AVX2)
    if (detail::UseAvx2()) FanRunsAvx2(from, &runs, &end);
#endif
    if (!FanRunsOn(from, runs, end)) return false;
    // Each pixel's position goes straight to its colour.
    size_t run = 0, k = 0;
#if defined(ZV_GRADIENT_AVX2)
    if (detail::UseAvx2()) k = FanPixelsAvx2(ended, bases, slopes, x, pixels, table, colours, &run);
#endif
    for (; k < pixels; ++k) {
        run += ended[k];
        colours[k] = table.AtWithin(Clamp01(bases[run] - (x + static_cast<int>(k)) * slopes[run]));
    }
    return true;
}

int PathGradientBrush::Shape::FanRow(double sx, double sy, double tx, double ty, int x0, int count,
                                    double* positions, const FanSteps& steps, uint32_t* colours,
                                    const detail::ColourTable& table) const
{
    const Crossings& c = crossings;
    const int edges = static_cast<int>(c.fan.size());
    const int w = x0 + count;
    auto one = [&](int x, int* place) {
        const double dx = sx + x * tx, dy = sy + x * ty;
        positions[x - x0] =
            std::fabs(dx) > 1e-9 || std::fabs(dy) > 1e-9 ? PositionBetween(CrossFromFan(dx, dy, place), 0) : 1.0;
    };
    int place = -1;
    const double sweep = sx * ty - sy * tx;
    // A row through the centre (or nearly) turns by half a round there: pixel by pixel.
    if (!(std::fabs(sweep) > 1e-9 * std::sqrt((sx * sx + sy * sy) * (tx * tx + ty * ty)))) {
        for (int x = x0; x < w; ++x) one(x, &place);
        return count;
    }
    const int way = (sweep > 0 ? 1 : -1) * static_cast<int>(c.turn);
    const double rotation = sweep > 0 ? 1 : -1;
    const std::vector<FanSteps::Corner>& corners = way > 0 ? steps.ends : steps.starts;
    const double size = std::fabs(sx) + std::fabs(sy) + w * (std::fabs(tx) + std::fabs(ty));
    int x = x0;
    if (count > 1) {
        one(x++, &place);
        if (place >= 0 && FanRuns(sx, sy, x, w, place, rotation, way, size, steps, colours + (x - x0), table))
            return x - x0;
    }
    for (int moves = 0; x < w;) {
        if (place < 0 || moves > 2 * edges) {
            one(x++, &place);
            moves = 0;
            continue;
        }
        // The corner the row's rays leave the edge by: a pixel has passed it once the
        // corner no longer lies ahead of its ray the way the row turns (the row turns by
        // less than half a round, so a sign is enough).
        const FanSteps::Corner& v = corners[static_cast<size_t>(place)];
        auto passed = [&](int k) {
            const double dx = sx + k * tx, dy = sy + k * ty;
            return rotation * (v.vx * dy - v.vy * dx) >= 0;
        };
        // The first pixel from x on that has passed it. The test is linear in the pixel, so
        // where it turns is worked out; the test itself is made only where that is too
        // close to a pixel to tell, and pixel by pixel where the rays turn past the corner
        // the other way (the edge was found badly).
        int stop = x;
        const double zero = (v.vy * sx - v.vx * sy) * v.inverse;
        const double margin = v.slack * size;
        const double low = zero - margin, high = zero + margin;
        if (rotation * v.inverse > 0 && margin < 0.25 && low > -1 && high < w) {
            // Pixels up to low have not passed it, those from high on have.
            const int first = static_cast<int>(low + 1), last = static_cast<int>(high + 1);
            stop = std::max(x, first);
            if (first != last) {
                // A pixel within the margin: tested.
                stop = std::max(x, first - 1);
                while (stop < w && !passed(stop)) ++stop;
            }
        } else if (rotation * v.inverse > 0 && margin < 0.25 && low <= -1) {
            // Every pixel has.
        } else {
            while (stop < w && !passed(stop)) ++stop;
        }
        // Cross's arithmetic for this edge, linear along the row (a fan's edges keep their
        // reach finite, so the ray that never meets one, reach <= 0, is clamped to 1 without
        // a branch). Four pixels whatever the run's length, as most runs are that short:
        // those past it are the next runs' (positions has room for them past the row).
        const FanSteps::Edge& e = steps.edges[static_cast<size_t>(place)];
        const double base = 1 - (sx * e.ey - sy * e.ex);
#if defined(__SSE2__)
        const __m128d one = _mm_set1_pd(1.0), zeros = _mm_setzero_pd();
        const __m128d slope = _mm_set1_pd(e.slope), pair = _mm_set1_pd(2 * e.slope);
        __m128d at = _mm_sub_pd(_mm_set1_pd(base), _mm_mul_pd(_mm_set_pd(x + 1, x), slope));
        double* out = positions + (x - x0);
        _mm_storeu_pd(out, _mm_min_pd(_mm_max_pd(at, zeros), one));
        at = _mm_sub_pd(at, pair);
        _mm_storeu_pd(out + 2, _mm_min_pd(_mm_max_pd(at, zeros), one));
        for (int k = x + 4; k < stop; k += 2) {
            at = _mm_sub_pd(at, pair);
            out += 2;
            _mm_storeu_pd(out + 2, _mm_min_pd(_mm_max_pd(at, zeros), one));
        }
#else
        for (int k = x; k < stop; ++k) positions[k - x0] = Clamp01(base - k * e.slope);
#endif
        x = stop;
        place = way > 0 ? (place == edges - 1 ? 0 : place + 1) : (place == 0 ? edges - 1 : place - 1);
        ++moves;
    }
    return count;
}

double PathGradientBrush::Locate(const QPointF& p, ARGB* boundaryColour) const
{
    Shape& shape = *shape_;
    const size_t n = shape.outline.size();
    const Shape::Ellipse& e = shape.ellipse;
    const bool closedForm = shape.ClosedForm(surround_.size());
    auto surroundAt = [&](REAL index) {
        // Colour of path point k is surround_[min(k, last)], blended between neighbours.
        const size_t last = surround_.size() - 1;
        const size_t k0 = static_cast<size_t>(std::floor(index));
        const REAL f = index - static_cast<REAL>(k0);
        const size_t k1 = points_.empty() ? 0 : (k0 + 1) % points_.size();
        return Lerp(surround_[std::min(k0, last)], surround_[std::min(k1, last)], f);
    };
    // How much of the way from the centre to where the ray along d leaves the boundary d
    // goes (0 when it never leaves), and the boundary's colour there.
    auto crossing = [&](const QPointF& d, ARGB* colour) {
        if (closedForm) {
            const double u = d.x() * e.inverseX, v = d.y() * e.inverseY;
            return std::sqrt(u * u + v * v);
        }
        size_t edge = 0;
        double mu = 0;
        const double share = shape.Cross(d.x(), d.y(), &edge, &mu);
        if (share > 0 && colour && surround_.size() > 1) {
            const REAL ia = outlineIndex_[edge];
            REAL ib = outlineIndex_[(edge + 1) % n];
            if (ib < ia) ib = static_cast<REAL>(points_.size());  // the closing edge
            *colour = surroundAt(ia + (ib - ia) * static_cast<REAL>(std::clamp(mu, 0.0, 1.0)));
        }
        return share;
    };
    double position = 1;  // 1 at the centre (and within the focus), 0 on the boundary
    ARGB boundary = surround_.front();
    const QPointF d = p - shape.centerPoint;
    if (n >= 2 && (std::fabs(d.x()) > 1e-9 || std::fabs(d.y()) > 1e-9)) {
        if (!closedForm && !shape.crossings.made) shape.MakeCrossings();
        // p lies at 1 along d, the boundary at 1 / outer, the focus (the boundary scaled about
        // the centre by the focus scales) at 1 / inner.
        const double outer = crossing(d, &boundary);
        double inner = 0;
        if (focusX_ > 0 && focusY_ > 0) inner = crossing(QPointF(d.x() / focusX_, d.y() / focusY_), nullptr);
        position = PositionBetween(outer, inner);
    }
    *boundaryColour = boundary;
    return position;
}

ARGB PathGradientBrush::ColorAt(const QPointF& p) const
{
    ARGB boundary = 0;
    const double position = Locate(p, &boundary);
    if (!ramp_.presetColors.empty()) return ramp_.At(static_cast<REAL>(position));
    return ramp_.Between(boundary, center_, static_cast<REAL>(position));
}

bool PathGradientBrush::OneColour(ARGB* colour) const
{
    if (!ramp_.presetColors.empty()) {
        *colour = ramp_.presetColors.front();
        return std::all_of(ramp_.presetColors.begin(), ramp_.presetColors.end(), [&](ARGB c) { return c == *colour; });
    }
    *colour = center_;
    return std::all_of(surround_.begin(), surround_.end(), [&](ARGB c) { return c == *colour; });
}

// The texture's colours: grid pixel (x, y) is the device point area's top left + (x, y) +
// one half, times step.
class PathGradientBrush::Texels final : public detail::PixelRows {
public:
    // Null where there is no texture: nothing to paint, or one colour (*only, with *solid
    // set).
    static std::unique_ptr<Texels> Make(const PathGradientBrush& brush, const detail::PaintSpace& space, bool* solid,
                                        ARGB* only)
    {
        *solid = false;
        const QRect area = space.deviceBounds;
        if (area.isEmpty() || brush.shape_->outline.empty()) return nullptr;
        // Device pixel centre -> world -> brush space.
        bool ok = false;
        const QTransform imageToWorld = space.worldToImage.inverted(&ok);
        if (!ok) return nullptr;
        const QTransform worldToBrush = brush.transform_.ToQt().inverted(&ok);
        if (!ok) return nullptr;
        if (brush.OneColour(only)) {
            *solid = true;
            return nullptr;
        }
        return std::unique_ptr<Texels>(new Texels(brush, area, space.deviceToImage * imageToWorld * worldToBrush));
    }

    const QRect& Area() const { return area_; }
    const QTransform& DeviceToBrush() const { return deviceToBrush_; }
    // Device pixels from one grid pixel to the next: a power of two that keeps the grid
    // within kMaxGradientPixels.
    int Step() const { return step_; }

    bool Opaque() const override
    {
        auto opaque = [](ARGB c) { return (c >> 24) == 0xFF; };
        const PathGradientBrush& b = brush_;
        if (!b.ramp_.presetColors.empty()) return std::all_of(b.ramp_.presetColors.begin(), b.ramp_.presetColors.end(), opaque);
        return opaque(b.center_) && std::all_of(b.surround_.begin(), b.surround_.end(), opaque);
    }

    void Row(int x, int y, int count, uint32_t* out) override { Grid(x - area_.left(), y - area_.top(), count, out); }

    // The count grid pixels from (x, y) rightwards.
    void Grid(int gx, int gy, int count, uint32_t* out)
    {
        const PathGradientBrush& b = brush_;
        const Shape& shape = *b.shape_;
        const double deviceY = area_.top() + (gy + 0.5) * step_;
        if (!rows_) {
            for (int i = 0; i < count; ++i)
                out[i] = Premultiply(b.ColorAt(deviceToBrush_.map(QPointF(area_.left() + (gx + i + 0.5) * step_, deviceY))));
            return;
        }
        // Room for FanRow's four pixels past the row.
        if (positions_.size() < static_cast<size_t>(count) + 4) positions_.resize(static_cast<size_t>(count) + 4);
        double* positions = positions_.data();
        // Locate's arithmetic, from the row's first grid pixel whichever pixel the run starts at.
        const QPointF start = deviceToBrush_.map(QPointF(area_.left() + 0.5 * step_, deviceY)) - shape.centerPoint;
        const int end = gx + count;
        // The pixels before done and from coloured on have their colours already.
        int done = 0, coloured = count;
        if (ellipse_) {
            // Without a branch, so that the row is worked out several pixels at a time: at
            // the centre itself the share is 0 and the position 1, as Locate has it.
            const double ix = shape.ellipse.inverseX, iy = shape.ellipse.inverseY;
            int x = gx;
#if defined(ZV_GRADIENT_AVX2)
            if (detail::UseAvx2()) {
                done = EllipseColoursAvx2(start.x(), start.y(), stepX_, stepY_, ix, iy, gx, end, colours_, out);
                x += done;
            }
#endif
#if defined(__SSE2__)
            // Two at a time by hand: std::sqrt's error reporting keeps the compiler from
            // it. The same operations, so the same positions.
            const __m128d sx = _mm_set1_pd(start.x()), sy = _mm_set1_pd(start.y());
            const __m128d tx = _mm_set1_pd(stepX_), ty = _mm_set1_pd(stepY_);
            const __m128d vix = _mm_set1_pd(ix), viy = _mm_set1_pd(iy), one = _mm_set1_pd(1.0);
            for (; x + 2 <= end; x += 2) {
                const __m128d at = _mm_set_pd(x + 1, x);
                const __m128d u = _mm_mul_pd(_mm_add_pd(sx, _mm_mul_pd(at, tx)), vix);
                const __m128d v = _mm_mul_pd(_mm_add_pd(sy, _mm_mul_pd(at, ty)), viy);
                const __m128d share = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(u, u), _mm_mul_pd(v, v)));
                // std::max(0.0, p): p where p > 0, else 0.
                _mm_storeu_pd(positions + (x - gx), _mm_max_pd(_mm_sub_pd(one, share), _mm_setzero_pd()));
            }
#endif
            for (; x < end; ++x) {
                const double u = (start.x() + x * stepX_) * ix, v = (start.y() + x * stepY_) * iy;
                positions[x - gx] = std::max(0.0, 1.0 - std::sqrt(u * u + v * v));
            }
        } else if (!shape.crossings.fan.empty()) {
            coloured = shape.FanRow(start.x(), start.y(), stepX_, stepY_, gx, count, positions, fanSteps_, out, colours_);
        } else {
            for (int x = gx; x < end; ++x) {
                const double dx = start.x() + x * stepX_, dy = start.y() + x * stepY_;
                positions[x - gx] = std::fabs(dx) > 1e-9 || std::fabs(dy) > 1e-9
                                        ? PositionBetween(shape.Cross(dx, dy, nullptr, nullptr), 0)
                                        : 1.0;
            }
        }
        for (int i = done; i < coloured; ++i) out[i] = colours_.AtWithin(positions[i]);
    }

private:
    Texels(const PathGradientBrush& brush, const QRect& area, const QTransform& deviceToBrush)
        : brush_(brush), area_(area), deviceToBrush_(deviceToBrush), step_(GridStep(area)),
          // Two colours without a blend or a focus: along a row the point moves by the same
          // step from pixel to pixel, and the colour of its position is looked up.
          rows_(brush.ramp_.presetColors.empty() && brush.ramp_.blendFactors.empty() && brush.surround_.size() == 1 &&
                !(brush.focusX_ > 0 && brush.focusY_ > 0) && deviceToBrush.isAffine() && brush.shape_->outline.size() >= 2),
          ellipse_(rows_ && brush.shape_->ClosedForm(brush.surround_.size())),
          colours_(brush.surround_.front(), rows_ ? brush.center_ : brush.surround_.front(),
                   rows_ ? GridPixels(area, step_) : 0),
          stepX_(deviceToBrush.m11() * step_), stepY_(deviceToBrush.m12() * step_)
    {
        if (rows_ && !ellipse_ && !brush.shape_->crossings.made) brush.shape_->MakeCrossings();
        if (rows_ && !ellipse_) fanSteps_ = brush.shape_->Steps(stepX_, stepY_);
    }

    static int GridStep(const QRect& area)
    {
        int step = 1;
        while (static_cast<qint64>(area.width() / step + 1) * (area.height() / step + 1) > kMaxGradientPixels) step *= 2;
        return step;
    }
    static qint64 GridPixels(const QRect& area, int step)
    {
        return qint64{(area.width() + step - 1) / step} * ((area.height() + step - 1) / step);
    }

    const PathGradientBrush& brush_;
    QRect area_;
    QTransform deviceToBrush_;
    int step_;
    bool rows_, ellipse_;
    detail::ColourTable colours_;
    double stepX_, stepY_;
    FanSteps fanSteps_;
    std::vector<double> positions_;
};

QBrush PathGradientBrush::ToQt(const detail::PaintSpace& space) const
{
    bool solid = false;
    ARGB only = 0;
    const std::unique_ptr<Texels> texels = Texels::Make(*this, space, &solid, &only);
    if (!texels) return solid ? QBrush(ToQColor(only)) : QBrush(Qt::NoBrush);
    const QRect area = texels->Area();
    const QTransform& deviceToBrush = texels->DeviceToBrush();
    if (shape_->cache.generation == generation_ && shape_->cache.area == area && shape_->cache.deviceToBrush == deviceToBrush)
        return detail::DeviceAlignedTexture(shape_->cache.tile, space, area.topLeft());
    const int step = texels->Step();
    const int w = (area.width() + step - 1) / step, h = (area.height() + step - 1) / step;
    QImage tile(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) texels->Grid(0, y, w, reinterpret_cast<uint32_t*>(tile.scanLine(y)));
    if (step > 1) tile = tile.scaled(w * step, h * step);
    shape_->cache = Shape::Cache{generation_, deviceToBrush, area, tile};
    return detail::DeviceAlignedTexture(tile, space, area.topLeft());
}

std::unique_ptr<detail::PixelRows> PathGradientBrush::Rows(const detail::PaintSpace& space) const
{
    bool solid = false;
    ARGB only = 0;
    std::unique_ptr<Texels> texels = Texels::Make(*this, space, &solid, &only);
    if (!texels || texels->Step() != 1) return nullptr;
    return texels;
}

bool PathGradientBrush::Limit(QPainterPath* area) const
{
    *area = transform_.ToQt().map(boundary_.ToQt());
    return true;
}

void PathGradientBrush::Describe(gdi::DrawCall* call) const
{
    Put(call, "brush.type", BrushTypePathGradient);
    Put(call, "brush.argb", center_);
    Put(call, "brush.argb2", surround_.front());
    Put(call, "brush.dx", transform_.OffsetX());
    Put(call, "brush.dy", transform_.OffsetY());
}

// ---------------------------------------------------------------- texture

TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode)
    : TransformedBrush(BrushTypeTextureFill), wrap_(wrapMode)
{
    if (!image || !image->Pixels()) {
        last_ = InvalidParameter;
        return;
    }
    tile_->image = image->ToQt();
}

TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode, const RectF& dstRect)
    : TransformedBrush(BrushTypeTextureFill), wrap_(wrapMode)
{
    if (!image || !image->Pixels()) {
        last_ = InvalidParameter;
        return;
    }
    // The part of the image the rectangle selects (image pixels).
    const QRect whole(0, 0, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
    const QRectF asked(dstRect.X, dstRect.Y, dstRect.Width, dstRect.Height);
    const QRect part = asked.isValid() ? conv::PixelsWithin(asked, whole).intersected(whole) : QRect();
    if (part.isEmpty()) {
        last_ = OutOfMemory;
        return;
    }
    tile_->image = image->ToQt().copy(part);
}

TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h)
    : TextureBrush(image, wrapMode, RectF(x, y, w, h))
{
}

TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode, const Rect& dstRect)
    : TextureBrush(image, wrapMode, RectF(dstRect))
{
}

Status TextureBrush::SetWrapMode(WrapMode wrapMode)
{
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return Fail(InvalidParameter);
    wrap_ = wrapMode;
    return Ok;
}

QBrush TextureBrush::ToQt(const detail::PaintSpace&) const
{
    if (tile_->image.isNull()) return QBrush(Qt::NoBrush);
    QImage tile = tile_->image;
    const bool flipX = wrap_ == WrapModeTileFlipX || wrap_ == WrapModeTileFlipXY;
    const bool flipY = wrap_ == WrapModeTileFlipY || wrap_ == WrapModeTileFlipXY;
    if (flipX || flipY) {
        // One tile and its mirror images make the repeating unit.
        QImage unit(tile.width() * (flipX ? 2 : 1), tile.height() * (flipY ? 2 : 1), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&unit);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, tile);
        if (flipX) p.drawImage(tile.width(), 0, tile.mirrored(true, false));
        if (flipY) p.drawImage(0, tile.height(), tile.mirrored(false, true));
        if (flipX && flipY) p.drawImage(tile.width(), tile.height(), tile.mirrored(true, true));
        p.end();
        tile = unit;
    }
    QBrush brush(tile);
    brush.setTransform(transform_.ToQt());
    return brush;
}

bool TextureBrush::Limit(QPainterPath* area) const
{
    if (wrap_ != WrapModeClamp || tile_->image.isNull()) return false;
    QPainterPath rect;
    rect.addRect(0, 0, tile_->image.width(), tile_->image.height());
    *area = transform_.ToQt().map(rect);
    return true;
}

void TextureBrush::Describe(gdi::DrawCall* call) const
{
    Put(call, "brush.type", BrushTypeTextureFill);
    Put(call, "brush.dx", transform_.OffsetX());
    Put(call, "brush.dy", transform_.OffsetY());
}

}  // namespace Gdiplus
