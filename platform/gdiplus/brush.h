// GDI+ brushes: solid colour, hatch (8 by 8 tiles aligned to the device, never turned by
// the world transform), linear gradient (modes, angles, blend, interpolation colours,
// wrap, transform), path gradient (centre and surround colours, blend, interpolation
// colours) and texture (an image tiled, flipped or clamped, with a transform).
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/color.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/types.h"

class QBrush;
class QImage;
class QPainterPath;
class QPointF;

namespace gdi {
struct DrawCall;
}

namespace Gdiplus {

class Image;

namespace detail {

// Where a brush is painted (gdiplus/paintspace.h).
struct PaintSpace;
// A brush's colours row by row (gdiplus/gradientfill.h).
class PixelRows;

// Owns a T that is copied with its owner, so that T may be incomplete where the owner is
// declared; its members are defined, for each T, where T is.
template <class T>
class Held {
public:
    Held();
    Held(const Held& other);
    Held& operator=(const Held& other);
    ~Held();
    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }

private:
    std::unique_ptr<T> p_;
};

}  // namespace detail

class Brush {
public:
    virtual ~Brush() = default;
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return type_; }
    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // The brush for Qt in that space.
    virtual QBrush ToQt(const detail::PaintSpace& space) const = 0;
    // The area (world coordinates) beyond which the brush paints nothing; false when it
    // paints everywhere.
    virtual bool Limit(QPainterPath* area) const { return false; }
    // The brush's facts for a call journal.
    virtual void Describe(gdi::DrawCall* call) const = 0;

protected:
    explicit Brush(BrushType type) : type_(type) {}
    Brush(const Brush&) = default;
    Status Fail(Status s) const
    {
        last_ = s;
        return s;
    }

    BrushType type_;
    mutable Status last_ = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), color_(color.GetValue()) {}
    Brush* Clone() const override { return new SolidBrush(*this); }
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);

    QBrush ToQt(const detail::PaintSpace& space) const override;
    void Describe(gdi::DrawCall* call) const override;

private:
    ARGB color_;
};

class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor = Color());
    Brush* Clone() const override { return new HatchBrush(*this); }
    HatchStyle GetHatchStyle() const { return style_; }
    Status GetForegroundColor(Color* color) const;
    Status GetBackgroundColor(Color* color) const;

    // The 8 by 8 tile: fore where the pattern is set, back elsewhere.
    QImage Tile() const;
    QBrush ToQt(const detail::PaintSpace& space) const override;
    void Describe(gdi::DrawCall* call) const override;

private:
    HatchStyle style_;
    ARGB fore_;
    ARGB back_;
    bool valid_;
};

// Brushes with a transform of their own, applied before the world transform.
class TransformedBrush : public Brush {
public:
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

protected:
    explicit TransformedBrush(BrushType type) : Brush(type) {}
    Matrix transform_;
};

// Colour along a gradient: two colours with an optional blend (factors at positions) or a
// list of interpolation colours at positions.
class GradientRamp {
public:
    ARGB first = Color::Black;
    ARGB last = Color::White;
    std::vector<REAL> blendFactors, blendPositions;
    std::vector<ARGB> presetColors;
    std::vector<REAL> presetPositions;

    Status SetBlend(const REAL* factors, const REAL* positions, INT count);
    Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count);
    // Colour at position t in [0, 1] (0 the first colour, 1 the last).
    ARGB At(REAL t) const { return Between(first, last, t); }
    // The same with other end colours, as a path gradient's boundary colour varies.
    ARGB Between(ARGB from, ARGB to, REAL t) const;
};

class LinearGradientBrush : public TransformedBrush {
public:
    LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1, const Color& color2);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    Brush* Clone() const override { return new LinearGradientBrush(*this); }

    Status SetLinearColors(const Color& color1, const Color& color2);
    Status GetLinearColors(Color* colors) const;
    Status GetRectangle(RectF* rect) const;
    Status SetGammaCorrection(BOOL useGammaCorrection);
    BOOL GetGammaCorrection() const { return gamma_; }
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
    INT GetBlendCount() const { return static_cast<INT>(ramp_.blendFactors.size()); }
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
    INT GetInterpolationColorCount() const { return static_cast<INT>(ramp_.presetColors.size()); }
    Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
    Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
    // Tile (the default) and the flips; clamping is not a linear gradient's.
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return wrap_; }

    // Gradient position t of a brush-space point: 0 at the first colour, 1 at the second.
    REAL PositionAt(const PointF& p) const;

    QBrush ToQt(const detail::PaintSpace& space) const override;
    void Describe(gdi::DrawCall* call) const override;

private:
    void SetUp(const RectF& rect, REAL angle, bool scalable);

    RectF rect_;
    // t = 0 at its start, 1 at its end, lines of equal colour across.
    struct Line;
    detail::Held<Line> line_;
    GradientRamp ramp_;
    WrapMode wrap_ = WrapModeTile;
    BOOL gamma_ = FALSE;
};

class PathGradientBrush : public TransformedBrush {
public:
    PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode = WrapModeClamp);
    PathGradientBrush(const Point* points, INT count, WrapMode wrapMode = WrapModeClamp);
    explicit PathGradientBrush(const GraphicsPath* path);
    Brush* Clone() const override { return new PathGradientBrush(*this); }

    Status GetCenterColor(Color* color) const;
    Status SetCenterColor(const Color& color);
    INT GetPointCount() const { return static_cast<INT>(points_.size()); }
    INT GetSurroundColorCount() const { return static_cast<INT>(surround_.size()); }
    Status GetSurroundColors(Color* colors, INT* count) const;
    // One colour per boundary point at most; the last one given holds for the points after.
    Status SetSurroundColors(const Color* colors, INT* count);
    Status GetCenterPoint(PointF* point) const;
    Status GetCenterPoint(Point* point) const;
    Status SetCenterPoint(const PointF& point);
    Status SetCenterPoint(const Point& point);
    Status GetRectangle(RectF* rect) const;
    Status SetGammaCorrection(BOOL useGammaCorrection);
    BOOL GetGammaCorrection() const { return gamma_; }
    // Positions run from the boundary (0) to the centre (1).
    Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
    INT GetBlendCount() const { return static_cast<INT>(ramp_.blendFactors.size()); }
    Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
    INT GetInterpolationColorCount() const { return static_cast<INT>(ramp_.presetColors.size()); }
    Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
    Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
    // The boundary scaled about the centre by these is the focus: the centre colour fills
    // it and the blend runs from the boundary (0) to the focus (1). 0, 0 (the default) is
    // the centre point alone.
    Status SetFocusScales(REAL xScale, REAL yScale);
    Status GetFocusScales(REAL* xScale, REAL* yScale) const;
    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return wrap_; }

    // Colour at a brush-space point: the boundary colour where the ray from the centre
    // leaves the boundary, blended towards the centre colour by where the point lies
    // between the boundary and the focus along that ray.
    ARGB ColorAt(const QPointF& p) const;

    QBrush ToQt(const detail::PaintSpace& space) const override;
    // The colours ToQt's texture gives the device pixels of that space, for a fill that
    // writes them where they go; null where ToQt gives no such texture (one colour, or an
    // area too large to work out pixel by pixel).
    std::unique_ptr<detail::PixelRows> Rows(const detail::PaintSpace& space) const;
    bool Limit(QPainterPath* area) const override;
    void Describe(gdi::DrawCall* call) const override;

private:
    class Texels;
    void SetUp(const GraphicsPath& path);
    // Where a brush-space point lies between the boundary (0) and the centre or focus (1),
    // and the boundary's colour on its ray.
    double Locate(const QPointF& p, ARGB* boundary) const;
    // The colour of every point, when there is one.
    bool OneColour(ARGB* colour) const;

    std::vector<PointF> points_;  // the boundary path's points
    GraphicsPath boundary_;
    // The flattened boundary, its centre point and the last texture made.
    struct Shape;
    detail::Held<Shape> shape_;
    std::vector<REAL> outlineIndex_;    // per outline vertex: position along the path points
    std::vector<ARGB> surround_;
    ARGB center_ = Color::White;
    REAL focusX_ = 0, focusY_ = 0;
    GradientRamp ramp_;
    WrapMode wrap_;
    BOOL gamma_ = FALSE;
    unsigned generation_ = 0;  // counts changes of colours and shape
};

class TextureBrush : public TransformedBrush {
public:
    TextureBrush(const Image* image, WrapMode wrapMode = WrapModeTile);
    TextureBrush(const Image* image, WrapMode wrapMode, const RectF& dstRect);
    TextureBrush(const Image* image, WrapMode wrapMode, REAL dstX, REAL dstY, REAL dstWidth, REAL dstHeight);
    TextureBrush(const Image* image, WrapMode wrapMode, const Rect& dstRect);
    Brush* Clone() const override { return new TextureBrush(*this); }

    Status SetWrapMode(WrapMode wrapMode);
    WrapMode GetWrapMode() const { return wrap_; }

    QBrush ToQt(const detail::PaintSpace& space) const override;
    bool Limit(QPainterPath* area) const override;
    void Describe(gdi::DrawCall* call) const override;

private:
    struct Tile;
    detail::Held<Tile> tile_;  // ARGB32 premultiplied
    WrapMode wrap_;
};

}  // namespace Gdiplus
