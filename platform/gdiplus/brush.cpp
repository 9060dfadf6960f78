#include "platform/gdiplus/brush.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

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

ARGB Lerp(ARGB a, ARGB b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    ARGB out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<ARGB>(std::lround(ca + (cb - ca) * t)) << shift;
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

QBrush DeviceAlignedTexture(const QImage& tile, const PaintSpace& space, const QPoint& origin)
{
    QBrush brush(tile);
    // Brush space -> device pixels (offset by origin) -> image -> back to world, so the
    // painter's own transform lands every texel on its device pixel.
    QTransform t = QTransform::fromTranslate(origin.x(), origin.y()) * space.deviceToImage;
    bool invertible = false;
    const QTransform inverse = space.worldToImage.inverted(&invertible);
    if (invertible) t = t * inverse;
    brush.setTransform(t);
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

ARGB GradientRamp::At(REAL t) const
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
        return Lerp(first, last, f);
    }
    return Lerp(first, last, t);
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

struct PathGradientBrush::Shape {
    struct Cache {
        unsigned generation = ~0u;
        QTransform deviceToBrush;
        QRect area;
        QImage tile;
    };
    std::vector<QPointF> outline;  // flattened boundary, closed
    QPointF centerPoint;
    // The last texture made, for redrawing the same fill without evaluating it again.
    Cache cache;
};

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

ARGB PathGradientBrush::ColorAt(const QPointF& p) const
{
    const size_t n = shape_->outline.size();
    auto surroundAt = [&](REAL index) {
        // Colour of path point k is surround_[min(k, last)], blended between neighbours.
        const size_t last = surround_.size() - 1;
        const size_t k0 = static_cast<size_t>(std::floor(index));
        const REAL f = index - static_cast<REAL>(k0);
        const size_t k1 = points_.empty() ? 0 : (k0 + 1) % points_.size();
        return Lerp(surround_[std::min(k0, last)], surround_[std::min(k1, last)], f);
    };
    // Where the ray from the centre along d leaves the boundary, in multiples of d (0 when
    // it never does), and the boundary's colour there.
    auto crossing = [&](const QPointF& d, ARGB* colour) {
        double best = std::numeric_limits<double>::max();
        for (size_t i = 0; i < n; ++i) {
            const QPointF a = shape_->outline[i], b = shape_->outline[(i + 1) % n];
            const QPointF e = b - a, w = a - shape_->centerPoint;
            const double den = d.x() * e.y() - d.y() * e.x();
            if (std::fabs(den) < 1e-12) continue;
            const double lambda = (w.x() * e.y() - w.y() * e.x()) / den;
            const double mu = (w.x() * d.y() - w.y() * d.x()) / den;
            if (mu < -1e-9 || mu > 1 + 1e-9 || lambda <= 1e-12) continue;
            if (lambda < best) {
                best = lambda;
                if (colour) {
                    const REAL ia = outlineIndex_[i];
                    REAL ib = outlineIndex_[(i + 1) % n];
                    if (ib < ia) ib = static_cast<REAL>(points_.size());  // the closing edge
                    *colour = surroundAt(ia + (ib - ia) * static_cast<REAL>(std::clamp(mu, 0.0, 1.0)));
                }
            }
        }
        return best < std::numeric_limits<double>::max() ? best : 0.0;
    };
    double position = 1;  // 1 at the centre (and within the focus), 0 on the boundary
    ARGB boundary = surround_.front();
    const QPointF d = p - shape_->centerPoint;
    if (n >= 2 && (std::fabs(d.x()) > 1e-9 || std::fabs(d.y()) > 1e-9)) {
        // p lies at 1 along d, the boundary at outer, the focus (the boundary scaled about the
        // centre by the focus scales) at inner.
        const double outer = crossing(d, &boundary);
        double inner = 0;
        if (focusX_ > 0 && focusY_ > 0) inner = crossing(QPointF(d.x() / focusX_, d.y() / focusY_), nullptr);
        if (outer > 0) position = std::clamp(1 <= inner ? 1 : outer <= 1 ? 0 : (outer - 1) / (outer - inner), 0.0, 1.0);
    }
    if (!ramp_.presetColors.empty()) return ramp_.At(static_cast<REAL>(position));
    GradientRamp ramp = ramp_;
    ramp.first = boundary;
    ramp.last = center_;
    return ramp.At(static_cast<REAL>(position));
}

QBrush PathGradientBrush::ToQt(const detail::PaintSpace& space) const
{
    const QRect area = space.deviceBounds;
    if (area.isEmpty() || shape_->outline.empty()) return QBrush(Qt::NoBrush);
    // Device pixel centre -> world -> brush space.
    bool ok = false;
    const QTransform imageToWorld = space.worldToImage.inverted(&ok);
    if (!ok) return QBrush(Qt::NoBrush);
    const QTransform brushToWorld = transform_.ToQt();
    const QTransform worldToBrush = brushToWorld.inverted(&ok);
    if (!ok) return QBrush(Qt::NoBrush);
    const QTransform deviceToBrush = space.deviceToImage * imageToWorld * worldToBrush;

    if (shape_->cache.generation == generation_ && shape_->cache.area == area && shape_->cache.deviceToBrush == deviceToBrush)
        return detail::DeviceAlignedTexture(shape_->cache.tile, space, area.topLeft());
    int step = 1;
    while (static_cast<qint64>(area.width() / step + 1) * (area.height() / step + 1) > kMaxGradientPixels) step *= 2;
    const int w = (area.width() + step - 1) / step, h = (area.height() + step - 1) / step;
    QImage tile(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(tile.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QPointF device(area.left() + (x + 0.5) * step, area.top() + (y + 0.5) * step);
            line[x] = Premultiply(ColorAt(deviceToBrush.map(device)));
        }
    }
    if (step > 1) tile = tile.scaled(w * step, h * step);
    shape_->cache = Shape::Cache{generation_, deviceToBrush, area, tile};
    return detail::DeviceAlignedTexture(tile, space, area.topLeft());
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
