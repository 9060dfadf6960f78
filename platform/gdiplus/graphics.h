// GDI+ graphics: drawing on a device context (its surface, clip region and viewport origin)
// or on an image, through world and page transforms, with GDI+'s pixel centres, smoothing,
// compositing, text rendering and clip. On a context that records, every drawing call is
// also kept as a DrawCall: the outline in world coordinates with its types, the world to
// device transform, and the pen and brush.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/gdiobj.h"
#include "platform/gdiplus/brush.h"
#include "platform/gdiplus/color.h"
#include "platform/gdiplus/font.h"
#include "platform/gdiplus/image.h"
#include "platform/gdiplus/matrix.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/pen.h"
#include "platform/gdiplus/region.h"
#include "platform/gdiplus/types.h"

class QPainter;
class QPainterPath;
class QPen;
class QRect;
class QRectF;
class QString;
class QTransform;

namespace gdi {
class DeviceContext;
class Surface;
struct DrawCall;
}  // namespace gdi

namespace Gdiplus {

class ImageAttributes;

// A path made ready to be filled again and again: its outline for Qt (simplified where the
// path runs an edge twice) and that outline's box, worked out once, so that each fill pays
// only for the transform and brush of the moment. Nothing in it changes once made, but the
// Qt outline works out parts of itself as it is first drawn: one thread at a time.
class PreparedPath {
public:
    explicit PreparedPath(GraphicsPath path);
    ~PreparedPath();
    PreparedPath(PreparedPath&&) noexcept;
    PreparedPath& operator=(PreparedPath&&) noexcept;
    const GraphicsPath& Path() const { return path_; }

private:
    friend class Graphics;
    struct Outline;
    GraphicsPath path_;
    std::unique_ptr<const Outline> outline_;
};

class Graphics {
public:
    explicit Graphics(HDC hdc);
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    // A device context for GDI drawing on the same pixels until ReleaseHDC; GDI+ drawing
    // answers ObjectBusy meanwhile.
    HDC GetHDC();
    void ReleaseHDC(HDC hdc);
    void Flush() {}

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const { return pixelOffset_; }
    Status SetCompositingMode(CompositingMode mode);
    CompositingMode GetCompositingMode() const { return compositing_; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return interpolation_; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    TextRenderingHint GetTextRenderingHint() const { return textHint_; }
    Status SetPageUnit(Unit unit);
    Unit GetPageUnit() const { return pageUnit_; }
    Status SetPageScale(REAL scale);
    REAL GetPageScale() const { return pageScale_; }
    Status SetRenderingOrigin(INT x, INT y);
    Status GetRenderingOrigin(INT* x, INT* y) const;
    REAL GetDpiX() const { return 96.0f; }
    REAL GetDpiY() const { return 96.0f; }

    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status ResetTransform();
    Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, PointF* pts, INT count) const;
    Status TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, Point* pts, INT count) const;

    // The clip is kept in device space: a region set here is transformed by the world
    // transform of the moment. The device context's own clip always applies as well.
    Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace);
    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
    Status SetClip(HRGN hRgn, CombineMode mode = CombineModeReplace);
    Status IntersectClip(const RectF& rect);
    Status IntersectClip(const Rect& rect);
    Status IntersectClip(const Region* region);
    Status ExcludeClip(const RectF& rect);
    Status ExcludeClip(const Rect& rect);
    Status ExcludeClip(const Region* region);
    Status ResetClip();
    Status TranslateClip(REAL dx, REAL dy);
    Status GetClip(Region* region) const;
    Status GetClipBounds(RectF* rect) const;
    Status GetClipBounds(Rect* rect) const;
    BOOL IsClipEmpty() const;
    BOOL IsVisible(INT x, INT y) const;
    BOOL IsVisible(const PointF& point) const;

    Status Clear(const Color& color);

    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLine(const Pen* pen, const Point& pt1, const Point& pt2);
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawLines(const Pen* pen, const Point* points, INT count);
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    Status DrawBezier(const Pen* pen, INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4);
    Status DrawBezier(const Pen* pen, const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4);
    Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
    Status DrawBeziers(const Pen* pen, const Point* points, INT count);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawRectangle(const Pen* pen, const Rect& rect);
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawRectangles(const Pen* pen, const RectF* rects, INT count);
    Status DrawRectangles(const Pen* pen, const Rect* rects, INT count);
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
    Status DrawEllipse(const Pen* pen, const Rect& rect);
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
    Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    Status DrawCurve(const Pen* pen, const PointF* points, INT count);
    Status DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension);
    Status DrawCurve(const Pen* pen, const PointF* points, INT count, INT offset, INT numberOfSegments,
                     REAL tension = 0.5f);
    Status DrawCurve(const Pen* pen, const Point* points, INT count);
    Status DrawCurve(const Pen* pen, const Point* points, INT count, REAL tension);
    Status DrawCurve(const Pen* pen, const Point* points, INT count, INT offset, INT numberOfSegments,
                     REAL tension = 0.5f);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, INT count);
    Status DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension);
    Status DrawClosedCurve(const Pen* pen, const Point* points, INT count);
    Status DrawClosedCurve(const Pen* pen, const Point* points, INT count, REAL tension);

    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
    Status FillRectangles(const Brush* brush, const Rect* rects, INT count);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode = FillModeAlternate);
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status FillEllipse(const Brush* brush, const Rect& rect);
    Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
    Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    // The same pixels and record as FillPath of path.Path().
    Status FillPath(const Brush* brush, const PreparedPath& path);
    Status FillClosedCurve(const Brush* brush, const PointF* points, INT count);
    Status FillClosedCurve(const Brush* brush, const PointF* points, INT count, FillMode fillMode,
                           REAL tension = 0.5f);
    Status FillClosedCurve(const Brush* brush, const Point* points, INT count);
    Status FillClosedCurve(const Brush* brush, const Point* points, INT count, FillMode fillMode,
                           REAL tension = 0.5f);
    Status FillRegion(const Brush* brush, const Region* region);

    // Text (UTF-16; length -1 up to the terminating zero) laid out in the layout box, or
    // from a point with no wrapping.
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* format, const Brush* brush);
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         const StringFormat* format, RectF* boundingBox, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                         const StringFormat* format, SizeF* size, INT* codepointsFitted = nullptr,
                         INT* linesFilled = nullptr) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                         RectF* boundingBox) const;
    Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                         RectF* boundingBox) const;
    // The same with char16_t text, as u"..." literals give it.
    Status DrawString(const char16_t* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
    {
        return DrawString(reinterpret_cast<const WCHAR*>(string), length, font, origin, brush);
    }
    Status DrawString(const char16_t* string, INT length, const Font* font, const RectF& layoutRect,
                      const StringFormat* format, const Brush* brush)
    {
        return DrawString(reinterpret_cast<const WCHAR*>(string), length, font, layoutRect, format, brush);
    }

    // Images at their natural size (from their resolution), or stretched into a box.
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, const PointF& point);
    Status DrawImage(Image* image, const Point& point);
    Status DrawImage(Image* image, const RectF& rect);
    Status DrawImage(Image* image, const Rect& rect);
    Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image* image, const RectF& destRect, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight,
                     Unit srcUnit, const ImageAttributes* imageAttributes = nullptr);
    Status DrawImage(Image* image, const Rect& destRect, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     Unit srcUnit, const ImageAttributes* imageAttributes = nullptr);

    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // World to device (before the pixel-centre offset and the context's viewport origin).
    QTransform WorldToDevice() const;
    // Pixels per page unit.
    REAL PageUnitPixels() const;

private:
    // Makes painter_ the painter for drawing that touches imageBounds (image pixels): the
    // premultiplied view when every pixel there is opaque (where the two formats are the
    // same bytes, and source-over keeps them opaque), the straight one otherwise.
    bool Ready(const QRectF& imageBounds, bool mayUseOpaqueView);
    // An opaque solid fill of a rectangle that covers whole pixels, written straight into
    // the surface; false (nothing done) for any other.
    bool FillWholePixels(const Brush& brush, const RectF& rect);
    bool Opaque(const QRect& imageRect) const;
    void ClipChanged();
    QTransform PageTransform() const;
    // Device space to the image, with the pixel-centre offset for drawing with or without
    // anti-aliasing.
    QTransform ImageTransform(bool antialiased) const;
    QTransform WorldToImage() const;
    bool Antialiased() const;
    struct Canvas;
    void ApplyClip(Canvas& canvas);
    Status CombineClip(Region device, CombineMode mode);
    detail::PaintSpace Space(const QRectF& imageBounds) const;
    QPen QtPen(const Pen& pen, const QRectF& imageBounds) const;
    void Prepare();

    Status Stroke(const char* op, const Pen* pen, const GraphicsPath& path);
    Status Fill(const char* op, const Brush* brush, const GraphicsPath& path);
    // Paints the area, the outline of a fill with its fill rule, through the world
    // transform; box: the area's own box when known.
    void FillArea(const Brush& brush, QPainterPath area, const QRectF* box);
    // The custom caps of the pen at the ends of the path's open figures, in world space.
    static std::vector<QPainterPath> PlacedCaps(const Pen& pen, const GraphicsPath& path);
    bool Recording() const;
    void Record(gdi::DrawCall& call) const;
    gdi::DrawCall Call(const char* op, const GraphicsPath* path, const Pen* pen, const Brush* brush) const;
    Status Fail(Status s) const
    {
        last_ = s;
        return s;
    }
    Status DrawText(const QString& text, const Font* font, const RectF& layout, const StringFormat* format,
                    const Brush* brush);
    Status MeasureText(const QString& text, const Font* font, const RectF& layout, const StringFormat* format,
                       RectF* box, INT* fitted, INT* lines) const;
    Status DrawPicture(Image* image, const QRectF& dest, const QRectF& source);

    HDC hdc_ = nullptr;
    gdi::DeviceContext* dc_ = nullptr;
    std::shared_ptr<gdi::Surface> surface_;
    // Its canvases, the context's clip and viewport origin.
    struct Drawing;
    std::unique_ptr<Drawing> qt_;
    bool premultiplied_ = false;  // a premultiplied bitmap's: always the premultiplied view
    QPainter* painter_ = nullptr;
    Canvas* canvas_ = nullptr;  // painter_'s
    Region clip_;          // device space; infinite when none

    Matrix world_;
    Unit pageUnit_ = UnitDisplay;
    REAL pageScale_ = 1;
    SmoothingMode smoothing_ = SmoothingModeNone;
    PixelOffsetMode pixelOffset_ = PixelOffsetModeDefault;
    CompositingMode compositing_ = CompositingModeSourceOver;
    InterpolationMode interpolation_ = InterpolationModeBilinear;
    TextRenderingHint textHint_ = TextRenderingHintSystemDefault;
    INT originX_ = 0, originY_ = 0;

    HDC busy_ = nullptr;        // the context GetHDC gave out
    HBITMAP busyBitmap_ = nullptr;
    HGDIOBJ busyOld_ = nullptr;
    mutable Status last_ = Ok;
};

}  // namespace Gdiplus
