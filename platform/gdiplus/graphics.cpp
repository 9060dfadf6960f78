/*
 * Draws GDI+ calls onto a surface's pixels with Qt, and writes them in a journal while the device
 * context records. Shape methods build a GraphicsPath and hand it to Stroke or Fill; text goes to
 * DrawText and pictures to DrawPicture. To paint, these call Ready, which picks one of two
 * painters open on the same pixels and puts the clip on it, then Prepare, which sets its transform
 * and modes. The clip is kept in device units, so ClipChanged must follow a change to it or to the
 * pixel grid. While an HDC from GetHDC is out, drawing returns ObjectBusy.
 */
#include "platform/gdiplus/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Guards both the AVX2 function and the calls to it. That function carries its own target
// attribute, so the rest of the file still runs on processors without AVX2, and HaveAvx2 makes the
// choice at run time.
#define ZV_OPAQUE_AVX2 1
#endif

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QRegion>
#include <QTextLayout>
#include <QTransform>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/regionobj.h"
#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/gradientfill.h"
#include "platform/gdiplus/paintspace.h"
#include "platform/gdiplus/stroke.h"
#include "platform/gdiplus/strokecache.h"
#include "platform/gdiplus/text.h"

namespace Gdiplus {

namespace {

// Device pixels in one page unit, on a display of 96 dots per inch: 12 points are 12 * 96 / 72 =
// 16 pixels, and 25.4 millimetres are 96. Units without a case of their own, pixels among them,
// count as one pixel.
REAL GraphicsUnitPixels(Unit unit)
{
    switch (unit) {
    case UnitPoint: return 96.0f / 72.0f;
    case UnitInch: return 96.0f;
    case UnitDocument: return 96.0f / 300.0f;
    case UnitMillimeter: return 96.0f / 25.4f;
    default: return 1.0f;
    }
}

QColor GraphicsToQColor(ARGB c)
{
    // Alpha sits in the top byte and is straight, not multiplied into the colour: 0x80FF0000
    // becomes red 255 with alpha 128.
    return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF),
                  static_cast<int>(c >> 24));
}

std::vector<PointF> ToF(const Point* p, INT count)
{
    // A zero or negative count gives an empty vector, so the PointF overloads still get to judge
    // the count. The pointer is read unchecked for a positive count, which is why callers test it
    // for null first.
    std::vector<PointF> out;
    for (INT i = 0; i < count; ++i) out.push_back(PointF(p[i]));
    return out;
}

// Values are stored as doubles, which hold a 32-bit ARGB exactly, so colours go through the
// journal without loss.
void GraphicsPut(gdi::DrawCall& call, const char* name, double v) { call.values.emplace_back(name, v); }

// From device space to the surface's pixels (rows from the top) with their centres at
// integer points: regions clip and fill whole pixels of this grid.
QTransform GraphicsPixelGrid(PixelOffsetMode mode, const QPoint& origin)
{
    // Passes true whatever the smoothing mode, so the grid, and the clip made on it, do not depend
    // on smoothing. The half pixel taken off puts the centre of the pixel that spans 10 to 11, at
    // 10.5, on the integer 10.
    return conv::PixelOffset(mode, true) * QTransform::fromTranslate(origin.x() - 0.5, origin.y() - 0.5);
}

// Whether some straight edge of the outline (closing edges included) is run twice in the
// same direction. Across such an edge the winding number changes by two, so the areas on
// its two sides wind in opposite senses; a coverage rasteriser that sums signed area per
// pixel cancels them along the edge, and a line of the pixels it crosses drops out.
bool GraphicsHasRetracedEdge(const QPainterPath& p)
{
    using Edge = std::tuple<qreal, qreal, qreal, qreal>;
    std::vector<Edge> edges;
    QPointF start, last;
    bool open = false;
    auto closeFigure = [&] {
        // A figure left open is filled as if closed, so its missing side counts as an edge too.
        // Where the figure already ends on its start there is no side to add.
        if (open && last != start) edges.emplace_back(last.x(), last.y(), start.x(), start.y());
    };
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        // A NaN would break the ordering that the sort below relies on; such a path is reported as
        // having no retraced edge and is left as it is.
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) return false;
        const QPointF at(e.x, e.y);
        if (e.isMoveTo()) {
            closeFigure();
            start = at;
            open = true;
        } else if (e.isLineTo() && at != last) {
            // Lines of no length are left out: two of them at one point would compare equal and
            // pass for a retraced edge.
            edges.emplace_back(last.x(), last.y(), at.x(), at.y());
        }
        // Curve points add no edge but still move the pen, so a line after a curve starts from the
        // curve's end point.
        last = at;
    }
    closeFigure();
    // Sorting brings equal edges side by side, so one pass finds a repeat. The ends keep their
    // order: (0,0) to (10,0) twice is a match, while (0,0) to (10,0) and back again is not, since
    // there the windings cancel.
    std::sort(edges.begin(), edges.end());
    return std::adjacent_find(edges.begin(), edges.end()) != edges.end();
}

// The area a path's fill rule makes of it, as plain outlines that fill every pixel it holds.
QPainterPath GraphicsFillArea(const GraphicsPath& path)
{
    QPainterPath q = path.ToQt();
    // simplified() merges overlapping parts into outlines that do not cross, but it may turn
    // curves into short lines, so paths without a retraced edge keep their own outline.
    if (GraphicsHasRetracedEdge(q)) q = q.simplified();
    return q;
}

// False for NaN, which equals nothing, but true for an infinity, which floor leaves alone;
// FillWholePixels therefore bounds its edges as well.
bool Whole(qreal v) { return v == std::floor(v); }

// Moves, and perhaps mirrors, along the axes: one unit on one unit.
bool UnitAxes(const QTransform& t)
{
    // Transform types are ordered by complexity, so this test rules out rotation and shear,
    // quarter turns included. A factor of -1 is a mirror, as for a surface whose rows run from the
    // bottom up.
    return t.type() <= QTransform::TxScale && std::fabs(t.m11()) == 1 && std::fabs(t.m22()) == 1;
}

// The transform lays the source's pixels one to one on whole pixels.
bool PixelForPixel(const QTransform& toImage, const QRectF& dest, const QRectF& source)
{
    if (!UnitAxes(toImage) || dest.width() != source.width() || dest.height() != source.height()) return false;
    // With equal sizes and unit axes, a whole corner and a whole size put the other edges on whole
    // pixels too. A 16 by 16 picture placed at x = 3.5 fails here, since its pixels would straddle
    // two columns.
    const QRectF placed = toImage.mapRect(dest);
    return Whole(source.x()) && Whole(source.y()) && Whole(source.width()) && Whole(source.height()) &&
           Whole(placed.x()) && Whole(placed.y());
}

}  // namespace

// ---------------------------------------------------------------- set-up

struct Graphics::Canvas {
    // Wraps the surface's own memory, not a copy, so painting lands in the surface directly. It
    // must stay declared before the painter: members are destroyed in reverse order, and the
    // painter has to go before the device it paints on.
    QImage image;
    std::unique_ptr<QPainter> painter;
    // Starts true so that a new painter gets its clip at first use.
    bool clipDirty = true;
    QRegion imageClip;  // the painter's clip in image pixels
};

// Both canvases look at the same bytes, and Ready may choose a different one from one draw to the
// next, so a change of state that matters to a painter has to reach both.
struct Graphics::Drawing {
    Canvas canvas[2];    // straight alpha; premultiplied view for opaque areas
    QRegion deviceClip;  // what the context lets drawing touch, in surface pixels
    QPoint origin;       // the context's viewport origin
};

Graphics::Graphics(HDC hdc) : hdc_(hdc), qt_(std::make_unique<Drawing>())
{
    // A handle that yields no context leaves surface_ empty and the failure in last_. Stroke, Fill
    // and Ready test surface_ before they paint.
    dc_ = gdi::DcOf(hdc);
    if (!dc_) {
        last_ = InvalidParameter;
        return;
    }
    surface_ = dc_->TargetRef();
    // The context's clip and viewport origin are taken here as values. The drawing code works from
    // these copies, not from the context's state at the time of the draw.
    qt_->deviceClip = dc_->Clip();
    const POINT org = dc_->Current().viewportOrg;
    qt_->origin = QPoint(org.x, org.y);
}

Graphics::Graphics(Image* image) : qt_(std::make_unique<Drawing>())
{
    if (!image || !image->Pixels()) {
        last_ = InvalidParameter;
        return;
    }
    surface_ = image->Pixels();
    // Pixels that are premultiplied already are painted through the second canvas without a look
    // at their alpha. With no context behind it, an image's Graphics has no journal and an origin
    // of (0, 0).
    premultiplied_ = image->GetPixelFormat() == PixelFormat32bppPARGB;
    qt_->deviceClip = QRegion(surface_->Bounds());
}

Graphics::~Graphics()
{
    // A handle still out is given back first, so that the bitmap and memory context GetHDC made
    // for an image are deleted with this object.
    if (busy_) ReleaseHDC(busy_);
    // The painters end here, in the body, while surface_ still holds the memory they write to.
    for (Canvas& c : qt_->canvas)
        if (c.painter && c.painter->isActive()) c.painter->end();
}

namespace {

// The n pixels of a row ANDed together, four at a time.
uint32_t AndOfPixels(const uint8_t* line, int n)
{
    using Quad = uint32_t __attribute__((vector_size(16)));
    // All ones is the neutral value of AND, so a row of no pixels comes out as all ones and counts
    // as opaque.
    Quad quad = {~0u, ~0u, ~0u, ~0u};
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Quad four;
        // Copied rather than read through a cast pointer, because the row may start at an address
        // that is not a multiple of 16.
        std::memcpy(&four, line + static_cast<size_t>(x) * 4, sizeof(four));
        quad &= four;
    }
    uint32_t all = quad[0] & quad[1] & quad[2] & quad[3];
    // Takes what the groups of four leave: of 10 pixels, two groups cover 8 and this loop the last
    // 2.
    for (; x < n; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, line + static_cast<size_t>(x) * 4, sizeof(pixel));
        all &= pixel;
    }
    return all;
}

#ifdef ZV_OPAQUE_AVX2
// The same, sixteen pixels at a time where the processor has AVX2.
__attribute__((target("avx2"))) uint32_t AndOfPixelsAvx2(const uint8_t* line, int n)
{
    // Two accumulators of eight pixels each, joined after the loop. Of 37 pixels, two rounds take
    // 32 and the last 5 go to AndOfPixels.
    __m256i a = _mm256_set1_epi32(-1), b = a;
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const uint8_t* p = line + static_cast<size_t>(x) * 4;
        a = _mm256_and_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        b = _mm256_and_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
    }
    a = _mm256_and_si256(a, b);
    // Folds eight lanes into one by halves: the upper 128 bits onto the lower, then the two 64-bit
    // halves onto each other, then neighbouring 32-bit lanes. The lowest lane then holds the AND
    // of them all.
    __m128i q = _mm_and_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    q = _mm_and_si128(q, _mm_shuffle_epi32(q, 0x4E));
    q = _mm_and_si128(q, _mm_shuffle_epi32(q, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(q)) & AndOfPixels(line + static_cast<size_t>(x) * 4, n - x);
}

bool HaveAvx2()
{
    // The processor is asked once, at the first call, and the answer kept; the language makes that
    // first initialisation sound across threads.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

bool Graphics::Opaque(const QRect& imageRect) const
{
    // Cut to the surface so that no row or column outside its memory is read. If nothing is left,
    // the loop does not run and the answer is true: no pixel there can spoil the opaque view.
    const QRect r = imageRect.intersected(QRect(0, 0, surface_->Width(), surface_->Height()));
    const uint8_t* bits = surface_->Bits();
#ifdef ZV_OPAQUE_AVX2
    const bool avx2 = HaveAvx2();
#endif
    for (int row = r.top(); row <= r.bottom(); ++row) {
        // Widened to size_t before multiplying, so that the offset into a large surface is not
        // computed in int.
        const uint8_t* line = bits + static_cast<size_t>(row) * surface_->Stride() + static_cast<size_t>(r.left()) * 4;
#ifdef ZV_OPAQUE_AVX2
        const uint32_t all = avx2 ? AndOfPixelsAvx2(line, r.width()) : AndOfPixels(line, r.width());
#else
        const uint32_t all = AndOfPixels(line, r.width());
#endif
        // The top byte of the AND is 0xFF when every alpha in the row is: 0xFF & 0xFF & 0x7F gives
        // 0x7F, so one translucent pixel shows. The first such row ends the search.
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

// Leaves painter_ and canvas_ set for the draw that follows, so it must come before Prepare.
// imageBounds has to hold whatever will be painted: a translucent pixel outside it would go
// unchecked and then be treated as premultiplied. False means there is nothing to paint on, which
// the drawing methods report as Ok.
bool Graphics::Ready(const QRectF& imageBounds, bool mayUseOpaqueView)
{
    if (!surface_) return false;
    bool opaqueView = premultiplied_;
    // Opaque pixels have the same bytes in straight and premultiplied form, and painting over them
    // with SourceOver keeps them opaque, so the premultiplied view can stand in for the straight
    // one. SourceCopy could store translucent premultiplied colours, which a straight-alpha
    // surface would then misread.
    if (!premultiplied_ && mayUseOpaqueView && compositing_ == CompositingModeSourceOver) {
        // Only what the clip lets through can change.
        const QRect clipBox = surface_->ImageTransform().mapRect(qt_->deviceClip.boundingRect());
        // One pixel more on each side takes in edges that anti-aliasing or rounding may reach. The
        // margin is then cut back to the clip box, as painting cannot pass it.
        const QRect touched = conv::PixelsWithin(imageBounds, clipBox).adjusted(-1, -1, 1, 1).intersected(clipBox);
        opaqueView = Opaque(touched);
    }
    Canvas& c = qt_->canvas[opaqueView ? 1 : 0];
    // Painters are opened at first need and stay open between draws. Each has a QImage of its own,
    // since a paint device takes one active painter at a time.
    if (!c.painter) {
        c.image = QImage(surface_->Bits(), surface_->Width(), surface_->Height(), surface_->Stride(),
                         opaqueView ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
        c.painter = std::make_unique<QPainter>();
        if (!c.painter->begin(&c.image)) {
            // Dropped so that the next Ready tries to open it again instead of using a painter
            // that is not active.
            c.painter.reset();
            return false;
        }
        c.clipDirty = true;
    }
    // The clip is applied to the canvas in use. The other one keeps its mark until it is chosen.
    if (c.clipDirty) ApplyClip(c);
    painter_ = c.painter.get();
    canvas_ = &c;
    return true;
}

void Graphics::ClipChanged()
{
    // Both are marked, since it is not known which canvas the next draw will choose.
    for (Canvas& c : qt_->canvas) c.clipDirty = true;
}

// Pixels per page unit: a page in inches with a scale of 0.5 gives 48.
REAL Graphics::PageUnitPixels() const { return GraphicsUnitPixels(pageUnit_) * pageScale_; }

QTransform Graphics::PageTransform() const
{
    const qreal s = PageUnitPixels();
    return QTransform::fromScale(s, s);
}

// Qt applies the left factor first: world to page, then page to device. The viewport origin is not
// part of it; ImageTransform adds that, and clip_ is kept without it.
QTransform Graphics::WorldToDevice() const { return world_.ToQt() * PageTransform(); }

bool Graphics::Antialiased() const
{
    return smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;
}

QTransform Graphics::ImageTransform(bool antialiased) const
{
    const QTransform toImage = surface_ ? surface_->ImageTransform() : QTransform();
    // Applied from left to right: the pixel offset in device units, the context's viewport origin,
    // then the step from device pixels to image rows. The offset depends on antialiased, so the
    // same shape may be placed differently with smoothing on and off.
    return conv::PixelOffset(pixelOffset_, antialiased) * QTransform::fromTranslate(qt_->origin.x(), qt_->origin.y()) *
           toImage;
}

QTransform Graphics::WorldToImage() const { return WorldToDevice() * ImageTransform(Antialiased()); }

void Graphics::ApplyClip(Canvas& canvas)
{
    QPainter& p = *canvas.painter;
    // Must come before setClipRegion, which reads its region in the painter's current coordinates,
    // here device pixels. It also replaces the transform of the last draw, so callers set their
    // own after Ready.
    p.setTransform(surface_->ImageTransform());
    // Clipping is never anti-aliased: whole pixels of the grid.
    const QRegion clip = clip_.Infinite() ? qt_->deviceClip
                                          : qt_->deviceClip & clip_.Pixels(GraphicsPixelGrid(pixelOffset_, qt_->origin),
                                                                           qt_->deviceClip.boundingRect());
    // Replaces the painter's former clip instead of narrowing it, so a clip that FillCovered left
    // behind goes too.
    p.setClipRegion(clip);
    // The same region in image pixels, for CachedStroke, which is given the surface's bits beside
    // the painter.
    canvas.imageClip = surface_->ImageTransform().map(clip);
    canvas.clipDirty = false;
}

void Graphics::Prepare()
{
    // Needs painter_ from Ready. It runs before each kind of draw that uses world coordinates,
    // since the painters are shared and still hold the last draw's transform and hints.
    painter_->setTransform(WorldToImage());
    painter_->setRenderHint(QPainter::Antialiasing, Antialiased());
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, interpolation_ != InterpolationModeNearestNeighbor);
    painter_->setCompositionMode(compositing_ == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                             : QPainter::CompositionMode_SourceOver);
}

detail::PaintSpace Graphics::Space(const QRectF& imageBounds) const
{
    detail::PaintSpace space;
    space.worldToImage = WorldToImage();
    space.deviceToImage = surface_ ? surface_->ImageTransform() : QTransform();
    space.renderingOrigin = QPoint(originX_, originY_);
    const QRect all = surface_ ? surface_->Bounds() : QRect(0, 0, 1, 1);
    // Brushes get the device pixels they will be asked for: the image bounds taken back to device
    // space and cut to the surface. Without a surface, one pixel stands in for it.
    space.deviceBounds = conv::PixelsWithin(space.deviceToImage.inverted().mapRect(imageBounds), all).intersected(all);
    return space;
}

QPen Graphics::QtPen(const Pen& pen, const QRectF& imageBounds) const
{
    // GDI+ never draws a line thinner than a device pixel.
    const qreal scale = std::sqrt(std::fabs(WorldToDevice().determinant()));
    const qreal width = std::fabs(pen.GetWidth());
    // The scale is the square root of the determinant, a mean of both axes: scaling by 2 and 8
    // gives 4. A pen 0.2 wide then covers 0.8 of a pixel and is made cosmetic, so its width no
    // longer follows the transform.
    const bool cosmetic = width * scale < 1.0;
    QPen q = pen.ToQt(width, cosmetic, scale);
    if (pen.GetBrush()) {
        q.setBrush(pen.GetBrush()->ToQt(Space(imageBounds)));
    } else {
        // A pen without a brush is painted in its plain colour.
        Color c;
        pen.GetColor(&c);
        q.setBrush(QBrush(GraphicsToQColor(c.GetValue())));
    }
    return q;
}

HDC Graphics::GetHDC()
{
    // One handle at a time: a second request gets null until ReleaseHDC.
    if (busy_) return nullptr;
    if (hdc_) {
        // Over a context the caller gets that same handle back. busyBitmap_ stays null, which
        // tells ReleaseHDC that there is nothing to delete.
        busy_ = hdc_;
        return busy_;
    }
    if (!surface_) return nullptr;
    // An image has no context, so a memory context is made with a bitmap over surface_ selected
    // into it. The bitmap it held before is kept, to be put back on release.
    busyBitmap_ = gdi::CreateBitmapOnSurface(surface_);
    busy_ = CreateCompatibleDC(nullptr);
    busyOld_ = SelectObject(busy_, busyBitmap_);
    return busy_;
}

void Graphics::ReleaseHDC(HDC hdc)
{
    // A handle other than the one lent is ignored and the object stays busy.
    if (!busy_ || hdc != busy_) return;
    if (busyBitmap_) {
        // The order matters: the old bitmap goes back in first, then the context is deleted, then
        // the bitmap, because GDI does not delete a bitmap that is still selected.
        SelectObject(busy_, busyOld_);
        DeleteDC(busy_);
        DeleteObject(busyBitmap_);
        busyBitmap_ = nullptr;
        busyOld_ = nullptr;
    }
    busy_ = nullptr;
}

// ---------------------------------------------------------------- states

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return Fail(InvalidParameter);
    // No ClipChanged is needed, as the clip's grid does not depend on smoothing; Prepare reads the
    // new mode at the next draw.
    smoothing_ = mode;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return Fail(InvalidParameter);
    pixelOffset_ = mode;
    // The offset shifts the grid on which the clip is cut to whole pixels, so both painters need
    // theirs worked out again.
    ClipChanged();
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    compositing_ = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    interpolation_ = mode;
    return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint)
{
    textHint_ = hint;
    return Ok;
}

Status Graphics::SetPageUnit(Unit unit)
{
    // World is refused because the page unit says what a page coordinate measures in device terms,
    // and world coordinates have their own transform.
    if (unit < UnitWorld || unit > UnitMillimeter || unit == UnitWorld) return Fail(InvalidParameter);
    pageUnit_ = unit;
    return Ok;
}

Status Graphics::SetPageScale(REAL scale)
{
    // Written as a negated test so that NaN is refused along with zero and negative scales. The
    // scale has to be non-zero for PageTransform to be inverted.
    if (!(scale > 0)) return Fail(InvalidParameter);
    pageScale_ = scale;
    return Ok;
}

Status Graphics::SetRenderingOrigin(INT x, INT y)
{
    // Reaches brushes through Space at the next draw; shapes do not move with it.
    originX_ = x;
    originY_ = y;
    return Ok;
}

Status Graphics::GetRenderingOrigin(INT* x, INT* y) const
{
    if (!x || !y) return Fail(InvalidParameter);
    *x = originX_;
    *y = originY_;
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix) return Fail(InvalidParameter);
    REAL m[6];
    matrix->GetElements(m);
    // The clip stays where it is: it was turned into device units when it was set, so a new world
    // transform does not carry it along.
    world_.SetElements(m[0], m[1], m[2], m[3], m[4], m[5]);
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix) return Fail(InvalidParameter);
    REAL m[6];
    world_.GetElements(m);
    matrix->SetElements(m[0], m[1], m[2], m[3], m[4], m[5]);
    return Ok;
}

Status Graphics::ResetTransform() { return world_.Reset(); }

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix) return Fail(InvalidParameter);
    return world_.Multiply(matrix, order);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) { return world_.Translate(dx, dy, order); }
Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return world_.Scale(sx, sy, order); }
Status Graphics::RotateTransform(REAL angle, MatrixOrder order) { return world_.Rotate(angle, order); }

Status Graphics::TransformPoints(CoordinateSpace dest, CoordinateSpace src, PointF* pts, INT count) const
{
    if (!pts || count <= 0) return Fail(InvalidParameter);
    // Gives the way from a space to device space, which is the common ground; device space itself
    // gets the identity.
    auto toDevice = [&](CoordinateSpace s) {
        if (s == CoordinateSpaceWorld) return WorldToDevice();
        if (s == CoordinateSpacePage) return PageTransform();
        return QTransform();
    };
    bool ok = false;
    // From src to device and on to dest through the inverse. With a world shift of 10 and a page
    // scale of 2 in pixels, world x = 1 becomes device 22 and page 11. A dest that cannot be
    // inverted fails before a point is changed.
    const QTransform t = toDevice(src) * toDevice(dest).inverted(&ok);
    if (!ok) return Fail(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        const QPointF q = t.map(QPointF(pts[i].X, pts[i].Y));
        pts[i] = PointF(static_cast<REAL>(q.x()), static_cast<REAL>(q.y()));
    }
    return Ok;
}

Status Graphics::TransformPoints(CoordinateSpace dest, CoordinateSpace src, Point* pts, INT count) const
{
    if (!pts || count <= 0) return Fail(InvalidParameter);
    // Worked out in floating point and rounded at the end. If the call fails, f still holds the
    // input points, and these are what is written back.
    std::vector<PointF> f = ToF(pts, count);
    const Status s = TransformPoints(dest, src, f.data(), count);
    for (INT i = 0; i < count; ++i)
        pts[i] = Point(conv::RoundToInt(f[i].X), conv::RoundToInt(f[i].Y));
    return s;
}

// ---------------------------------------------------------------- clip

Status Graphics::CombineClip(Region device, CombineMode mode)
{
    // device is in the units of clip_: device pixels before the viewport origin is added. An
    // unknown mode returns before ClipChanged, with the clip as it was.
    switch (mode) {
    case CombineModeReplace: clip_ = device; break;
    case CombineModeIntersect: clip_.Intersect(&device); break;
    case CombineModeUnion: clip_.Union(&device); break;
    case CombineModeXor: clip_.Xor(&device); break;
    case CombineModeExclude: clip_.Exclude(&device); break;
    case CombineModeComplement: clip_.Complement(&device); break;
    default: return Fail(InvalidParameter);
    }
    ClipChanged();
    return Ok;
}

Status Graphics::SetClip(const Graphics* g, CombineMode mode)
{
    if (!g) return Fail(InvalidParameter);
    // The other clip is in device units already, so no transform is applied. It is passed by
    // value, so g may be this same object.
    return CombineClip(g->clip_, mode);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    // Rectangles and paths become regions first, so that one overload carries them all through the
    // world transform.
    Region r(rect);
    return SetClip(&r, mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode) { return SetClip(RectF(rect), mode); }

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path) return Fail(InvalidParameter);
    Region r(path);
    return SetClip(&r, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (!region) return Fail(InvalidParameter);
    Region device(*region);
    // The transform in force now is fixed into the clip. After a shift of 10, a clip from 0 to 5
    // lies at 10 to 15 on the device and stays there after ResetTransform.
    const Matrix toDevice = Matrix::FromQt(WorldToDevice());
    device.Transform(&toDevice);
    return CombineClip(device, mode);
}

Status Graphics::SetClip(HRGN hRgn, CombineMode mode)
{
    if (!gdi::RegionOf(hRgn)) return Fail(InvalidParameter);
    // A GDI region is in the context's device pixels, past its viewport origin.
    Region device(hRgn);
    // Takes off the origin that GraphicsPixelGrid adds later: with an origin of 20, a region from
    // 25 to 30 is kept as 5 to 10 and comes back to 25 to 30 when the clip is applied.
    device.Translate(-qt_->origin.x(), -qt_->origin.y());
    return CombineClip(device, mode);
}

Status Graphics::IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Rect& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
Status Graphics::ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Rect& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Region* region) { return SetClip(region, CombineModeExclude); }

Status Graphics::ResetClip()
{
    // Lifts the clip set on this object; the context's own clip in deviceClip still holds.
    clip_.MakeInfinite();
    ClipChanged();
    return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy)
{
    // Subtracting the mapped origin leaves a pure distance. With a scale of 2 and a shift of 100,
    // a dx of 3 maps to 106, less 100, which is 6 device pixels.
    const QPointF d = WorldToDevice().map(QPointF(dx, dy)) - WorldToDevice().map(QPointF(0, 0));
    clip_.Translate(static_cast<REAL>(d.x()), static_cast<REAL>(d.y()));
    ClipChanged();
    return Ok;
}

Status Graphics::GetClip(Region* region) const
{
    if (!region) return Fail(InvalidParameter);
    *region = clip_;
    bool ok = false;
    // The clip is kept in device units, so it is taken back to the world as it is now, which may
    // differ from the one it was set under. When there is no inverse, the region stays in device
    // units.
    const QTransform back = WorldToDevice().inverted(&ok);
    if (ok) {
        const Matrix toWorld = Matrix::FromQt(back);
        region->Transform(&toWorld);
    }
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect) return Fail(InvalidParameter);
    Region r;
    GetClip(&r);
    // Goes through GetClip, so the bounds are in world coordinates too.
    return r.GetBounds(rect, this);
}

Status Graphics::GetClipBounds(Rect* rect) const
{
    if (!rect) return Fail(InvalidParameter);
    Region r;
    GetClip(&r);
    return r.GetBounds(rect, this);
}

BOOL Graphics::IsClipEmpty() const { return clip_.IsEmpty(this); }

BOOL Graphics::IsVisible(const PointF& point) const
{
    const QPointF d = WorldToDevice().map(QPointF(point.X, point.Y));
    if (!clip_.IsVisible(static_cast<REAL>(d.x()), static_cast<REAL>(d.y()))) return FALSE;
    // Two clips have to let the point through, each in its own coordinates: clip_ without the
    // viewport origin, deviceClip with it. With an origin of 20, a point at device x = 5 is tested
    // at 5 against the first and at pixel 25 against the second.
    const QPoint pixel(conv::RoundToInt(d.x() + qt_->origin.x()), conv::RoundToInt(d.y() + qt_->origin.y()));
    return qt_->deviceClip.contains(pixel) ? TRUE : FALSE;
}

BOOL Graphics::IsVisible(INT x, INT y) const { return IsVisible(PointF(static_cast<REAL>(x), static_cast<REAL>(y))); }

// ---------------------------------------------------------------- the journal

bool Graphics::Recording() const { return dc_ && dc_->Recording(); }

void Graphics::Record(gdi::DrawCall& call) const
{
    // The call is moved into the journal, so the caller's object must not be read afterwards.
    if (dc_) dc_->Record(std::move(call));
}

gdi::DrawCall Graphics::Call(const char* op, const GraphicsPath* path, const Pen* pen, const Brush* brush) const
{
    // Points are noted in world coordinates beside the transform to device space, so a reader of
    // the journal can place them. Without a path, the entry has no points, types or fill mode.
    gdi::DrawCall call;
    call.op = op;
    if (path) {
        for (const PointF& p : path->Points()) call.points.emplace_back(p.X, p.Y);
        call.types.assign(path->Types().begin(), path->Types().end());
        GraphicsPut(call, "fillMode", path->GetFillMode());
    }
    call.transform = WorldToDevice();
    GraphicsPut(call, "smoothing", smoothing_);
    if (pen) {
        Color c;
        // A pen that cannot name one colour is recorded without it.
        if (pen->GetColor(&c) == Ok) GraphicsPut(call, "pen.argb", c.GetValue());
        GraphicsPut(call, "pen.width", pen->GetWidth());
        GraphicsPut(call, "pen.dash", pen->GetDashStyle());
        GraphicsPut(call, "pen.join", pen->GetLineJoin());
        GraphicsPut(call, "pen.startCap", pen->GetStartCap());
        GraphicsPut(call, "pen.endCap", pen->GetEndCap());
    }
    if (brush) brush->Describe(&call);
    return call;
}

// ---------------------------------------------------------------- painting

Status Graphics::Stroke(const char* op, const Pen* pen, const GraphicsPath& path)
{
    if (!pen) return Fail(InvalidParameter);
    if (busy_) return Fail(ObjectBusy);
    // Recorded before the tests for an empty path or a missing surface, so the journal holds calls
    // that paint nothing. Bad arguments and a busy object return earlier and leave no entry.
    if (Recording()) {
        gdi::DrawCall call = Call(op, &path, pen, nullptr);
        Record(call);
    }
    if (path.GetPointCount() == 0 || !surface_) return Ok;
    const QPainterPath q = path.ToQt();
    const std::vector<QPainterPath> caps = PlacedCaps(*pen, path);
    // The stroke reaches its joins' and anchors' reach out, a square cap's corner up to the
    // width; custom caps are stroked with the same pen.
    const QTransform toImage = WorldToImage();
    // How far ink can lie from the path, in image pixels, with 2 to spare: a reach of 5 at a scale
    // of 2 gives 12. Too small a value here would let Ready overlook translucent pixels.
    const qreal reach = std::max<qreal>(stroke::Reach(*pen), std::fabs(pen->GetWidth())) *
                            std::sqrt(std::fabs(toImage.determinant())) + 2;
    QRectF bounds = toImage.map(q).boundingRect();
    for (const QPainterPath& cap : caps) bounds |= toImage.map(cap).boundingRect();
    bounds.adjust(-reach, -reach, reach, reach);
    if (!Ready(bounds, true)) return Ok;
    Prepare();
    const QPen qpen = QtPen(*pen, bounds);
    if (qpen.isCosmetic() || stroke::QtStrokesAlike(*pen)) {
        // A stroke drawn as before, over opaque pixels, is laid again as it was then.
        const detail::Pixels pixels{surface_->Bits(), surface_->Width(), surface_->Height(), surface_->Stride()};
        // The cache is tried on the premultiplied view alone. When it declines, the stroke is
        // drawn in the usual way.
        if (canvas_->image.format() != QImage::Format_ARGB32_Premultiplied ||
            !detail::CachedStroke(*painter_, pixels, canvas_->imageClip, q, qpen, bounds.toAlignedRect()))
            painter_->strokePath(q, qpen);
    } else {
        // Caps, dash caps or alignment Qt's stroke cannot give: the outline, filled.
        GraphicsPath outline(path);
        // Widen turns the path into the outline of its stroke, so it works on a copy, and the
        // outline is filled with the pen's brush.
        outline.Widen(pen);
        painter_->fillPath(outline.ToQt(), qpen.brush());
    }
    if (!caps.empty()) {
        // Caps are outlines stroked with the same colour and width but solid and with flat ends,
        // so that the line's dashes do not break them up and its end style does not lengthen them.
        QPen plain = qpen;
        plain.setStyle(Qt::SolidLine);
        plain.setCapStyle(Qt::FlatCap);
        for (const QPainterPath& cap : caps) painter_->strokePath(cap, plain);
    }
    return Ok;
}

std::vector<QPainterPath> Graphics::PlacedCaps(const Pen& pen, const GraphicsPath& path)
{
    std::vector<QPainterPath> caps;
    if (!pen.CustomStartCap() && !pen.CustomEndCap()) return caps;
    const std::vector<PointF>& pts = path.Points();
    const std::vector<BYTE>& types = path.Types();
    auto toQ = [](const PointF& p) { return QPointF(p.X, p.Y); };
    auto unit = [](QPointF v) {
        const qreal len = std::hypot(v.x(), v.y());
        // Points that coincide give a zero direction instead of a division by zero.
        return len > 0 ? v / len : QPointF();
    };
    size_t start = 0;
    while (start < pts.size()) {
        // Each round takes one figure, from start up to the point before the next start marker.
        size_t end = start;
        while (end + 1 < pts.size() && (types[end + 1] & PathPointTypePathTypeMask) != PathPointTypeStart) ++end;
        // The closing flag sits on a figure's last point. A closed figure has no ends to put caps
        // on, and a single point has no direction for one.
        const bool closed = (types[end] & PathPointTypeCloseSubpath) != 0;
        if (!closed && end > start) {
            if (const CustomLineCap* cap = pen.CustomEndCap()) {
                // Steps back over points equal to the end, which give no direction. For (0,0),
                // (10,0), (10,0), k stops at 1 and the direction is taken from (0,0), giving
                // (1,0). If the points all coincide, k reaches start and no cap is placed.
                size_t k = end;
                while (k > start && pts[k - 1].Equals(pts[end])) --k;
                if (k > start)
                    caps.push_back(cap->Placed(toQ(pts[end]), unit(toQ(pts[end]) - toQ(pts[k - 1])), pen.GetWidth()));
            }
            if (const CustomLineCap* cap = pen.CustomStartCap()) {
                // The same from the other end. The direction points away from the line, so for a
                // line running right from (0,0) it is (-1,0).
                size_t k = start;
                while (k < end && pts[k + 1].Equals(pts[start])) ++k;
                if (k < end)
                    caps.push_back(
                        cap->Placed(toQ(pts[start]), unit(toQ(pts[start]) - toQ(pts[k + 1])), pen.GetWidth()));
            }
        }
        start = end + 1;
    }
    return caps;
}

Status Graphics::Fill(const char* op, const Brush* brush, const GraphicsPath& path)
{
    if (!brush) return Fail(InvalidParameter);
    if (busy_) return Fail(ObjectBusy);
    if (Recording()) {
        gdi::DrawCall call = Call(op, &path, nullptr, brush);
        Record(call);
    }
    if (path.GetPointCount() == 0 || !surface_) return Ok;
    // No box is at hand for a path built for this call, so FillArea measures the area itself.
    FillArea(*brush, GraphicsFillArea(path), nullptr);
    return Ok;
}

void Graphics::FillArea(const Brush& brush, QPainterPath area, const QRectF* box)
{
    // area is taken by value because a limited brush cuts it down. The bounds found here decide
    // which pixels Ready examines and which ones the brush is prepared for.
    const QTransform toImage = WorldToImage();
    QPainterPath limit;
    QRectF bounds;
    if (brush.Limit(&limit)) {
        // Where the brush does not reach, nothing is to be painted. The caller's box no longer
        // fits after the cut, so the bounds are measured again.
        area = area.intersected(limit);
        bounds = toImage.map(area).boundingRect();
    } else if (box && toImage.type() <= QTransform::TxScale) {
        // Scaled and moved along the axes, the box of the area is the area's box.
        bounds = toImage.mapRect(*box);
    } else {
        // Under rotation or shear the mapped box would be larger than the shape, so the outline
        // itself is mapped.
        bounds = toImage.map(area).boundingRect();
    }
    if (!Ready(bounds, true)) return;
    Prepare();
    const detail::PaintSpace space = Space(bounds);
    // A path gradient's colours go straight where the area covers whole pixels (brushes made
    // elsewhere may call themselves path gradients too).
    const auto* gradient = dynamic_cast<const PathGradientBrush*>(&brush);
    if (gradient && detail::CoveredFillsAllowed()) {
        // Null means the gradient has no rows to give for this space, and the painter fills below.
        if (const std::unique_ptr<detail::PixelRows> rows = gradient->Rows(space)) {
            QRegion clip = qt_->deviceClip;
            if (!clip_.Infinite()) clip &= clip_.Pixels(GraphicsPixelGrid(pixelOffset_, qt_->origin), clip.boundingRect());
            const QRegion imageClip = surface_->ImageTransform().map(clip);
            // Writing to the bits directly is right for either canvas, since FillCovered takes
            // opaque colours alone and those have the same bytes in both views. The clip must be
            // passed in image pixels, because these writes do not go through the painter.
            const detail::CoveredTarget target{surface_->Bits(), surface_->Stride(), surface_->Width(), surface_->Height(),
                                               &imageClip};
            if (detail::FillCovered(*rows, area, space, *painter_, target)) {
                // FillCovered narrows the painter's clip to the edge pixels. Without this mark the
                // next draw would be confined to them. When it returns false it has done nothing,
                // so the fill below does the whole area.
                ClipChanged();
                return;
            }
        }
    }
    painter_->fillPath(area, brush.ToQt(space));
}

Status Graphics::Clear(const Color& color)
{
    if (busy_) return Fail(ObjectBusy);
    if (Recording()) {
        gdi::DrawCall call = Call("Clear", nullptr, nullptr, nullptr);
        GraphicsPut(call, "argb", color.GetValue());
        Record(call);
    }
    // No bounds and no opaque view: the colour may be translucent, so it has to be stored in the
    // surface's own alpha form.
    if (!Ready(QRectF(), false)) return Ok;
    // Sets its own transform and mode in place of Prepare, since Clear works in device pixels and
    // ignores the world transform and compositing mode. Source replaces what is there, alpha
    // included; the painter's clip still holds.
    painter_->setTransform(surface_->ImageTransform());
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(surface_->Bounds(), GraphicsToQColor(color.GetValue()));
    return Ok;
}

// ---------------------------------------------------------------- prepared paths

struct PreparedPath::Outline {
    // The outline with retraced edges already resolved, so that search and a possible
    // simplification run once per path and not at each fill.
    QPainterPath area;
    QRectF box;
};

PreparedPath::PreparedPath(GraphicsPath path) : path_(std::move(path))
{
    auto outline = std::make_unique<Outline>();
    // Reads the member path_, as the parameter has been moved from by now.
    outline->area = GraphicsFillArea(path_);
    outline->box = outline->area.boundingRect();
    outline_ = std::move(outline);
}

PreparedPath::~PreparedPath() = default;
// A moved-from object is left without an outline, which FillPath takes as nothing to paint.
PreparedPath::PreparedPath(PreparedPath&&) noexcept = default;
PreparedPath& PreparedPath::operator=(PreparedPath&&) noexcept = default;

Status Graphics::FillPath(const Brush* brush, const PreparedPath& path)
{
    if (!brush) return Fail(InvalidParameter);
    if (busy_) return Fail(ObjectBusy);
    if (Recording()) {
        // Recorded under the same name as an ordinary path, with the path as given and not the
        // outline derived from it, so preparing a path does not show in the journal.
        gdi::DrawCall call = Call("FillPath", &path.path_, nullptr, brush);
        Record(call);
    }
    if (path.path_.GetPointCount() == 0 || !path.outline_ || !surface_) return Ok;
    // The stored box spares mapping the outline just to measure it, as long as the transform moves
    // and scales along the axes and the brush has no limit.
    FillArea(*brush, path.outline_->area, &path.outline_->box);
    return Ok;
}

// ---------------------------------------------------------------- lines and outlines

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    GraphicsPath p;
    p.AddLine(x1, y1, x2, y2);
    // The pen is checked in Stroke, not here, so a null pen gives InvalidParameter from there.
    return Stroke("DrawLine", pen, p);
}

Status Graphics::DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}
Status Graphics::DrawLine(const Pen* pen, const Point& a, const Point& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2) return Fail(InvalidParameter);
    GraphicsPath p;
    p.AddLines(points, count);
    return Stroke("DrawLines", pen, p);
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    // Tested here because ToF reads the points. The count is left to the PointF overload, which
    // gets an empty vector for zero or less.
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return DrawLines(pen, f.data(), count);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    GraphicsPath p;
    const Status s = p.AddArc(x, y, w, h, start, sweep);
    // Passes on the path's own verdict on its arguments, before anything is recorded or painted.
    if (s != Ok) return Fail(s);
    return Stroke("DrawArc", pen, p);
}

Status Graphics::DrawArc(const Pen* pen, const RectF& r, REAL start, REAL sweep)
{
    return DrawArc(pen, r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status Graphics::DrawArc(const Pen* pen, INT x, INT y, INT w, INT h, REAL start, REAL sweep)
{
    return DrawArc(pen, RectF(Rect(x, y, w, h)), start, sweep);
}
Status Graphics::DrawArc(const Pen* pen, const Rect& r, REAL start, REAL sweep) { return DrawArc(pen, RectF(r), start, sweep); }

Status Graphics::DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4)
{
    GraphicsPath p;
    p.AddBezier(x1, y1, x2, y2, x3, y3, x4, y4);
    return Stroke("DrawBezier", pen, p);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& a, const PointF& b, const PointF& c, const PointF& d)
{
    return DrawBezier(pen, a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
}
Status Graphics::DrawBezier(const Pen* pen, INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4)
{
    return DrawBezier(pen, PointF(Point(x1, y1)), PointF(Point(x2, y2)), PointF(Point(x3, y3)), PointF(Point(x4, y4)));
}
Status Graphics::DrawBezier(const Pen* pen, const Point& a, const Point& b, const Point& c, const Point& d)
{
    return DrawBezier(pen, PointF(a), PointF(b), PointF(c), PointF(d));
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, INT count)
{
    GraphicsPath p;
    const Status s = p.AddBeziers(points, count);
    // AddBeziers judges the pointer and count here, so this overload has no tests of its own.
    if (s != Ok) return Fail(s);
    return Stroke("DrawBeziers", pen, p);
}

Status Graphics::DrawBeziers(const Pen* pen, const Point* points, INT count)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return DrawBeziers(pen, f.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r)
{
    GraphicsPath p;
    p.AddRectangle(r);
    return Stroke("DrawRectangle", pen, p);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawRectangle(pen, RectF(x, y, w, h)); }
Status Graphics::DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, RectF(r)); }
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) { return DrawRectangle(pen, RectF(Rect(x, y, w, h))); }

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, INT count)
{
    // A count of zero is accepted: the call is recorded, and Stroke then finds no points to draw.
    if (!rects || count < 0) return Fail(InvalidParameter);
    GraphicsPath p;
    p.AddRectangles(rects, count);
    return Stroke("DrawRectangles", pen, p);
}

Status Graphics::DrawRectangles(const Pen* pen, const Rect* rects, INT count)
{
    if (!rects || count < 0) return Fail(InvalidParameter);
    GraphicsPath p;
    p.AddRectangles(rects, count);
    return Stroke("DrawRectangles", pen, p);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& r)
{
    GraphicsPath p;
    const Status s = p.AddEllipse(r);
    if (s != Ok) return Fail(s);
    return Stroke("DrawEllipse", pen, p);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawEllipse(pen, RectF(x, y, w, h)); }
Status Graphics::DrawEllipse(const Pen* pen, const Rect& r) { return DrawEllipse(pen, RectF(r)); }
Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) { return DrawEllipse(pen, RectF(Rect(x, y, w, h))); }

Status Graphics::DrawPie(const Pen* pen, const RectF& r, REAL start, REAL sweep)
{
    GraphicsPath p;
    const Status s = p.AddPie(r, start, sweep);
    if (s != Ok) return Fail(s);
    // The name says which public call the journal entry came from; the entry's points alone would
    // not tell a pie from a path.
    return Stroke("DrawPie", pen, p);
}

Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    return DrawPie(pen, RectF(x, y, w, h), start, sweep);
}
Status Graphics::DrawPie(const Pen* pen, const Rect& r, REAL start, REAL sweep) { return DrawPie(pen, RectF(r), start, sweep); }
Status Graphics::DrawPie(const Pen* pen, INT x, INT y, INT w, INT h, REAL start, REAL sweep)
{
    return DrawPie(pen, RectF(Rect(x, y, w, h)), start, sweep);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    GraphicsPath p;
    const Status s = p.AddPolygon(points, count);
    if (s != Ok) return Fail(s);
    return Stroke("DrawPolygon", pen, p);
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return DrawPolygon(pen, f.data(), count);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path) return Fail(InvalidParameter);
    return Stroke("DrawPath", pen, *path);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count)
{
    // The form without a tension shares the default in conv with the closed curves, so open and
    // closed curves bend alike.
    return DrawCurve(pen, points, count, conv::kDefaultTension);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension)
{
    GraphicsPath p;
    const Status s = p.AddCurve(points, count, tension);
    if (s != Ok) return Fail(s);
    return Stroke("DrawCurve", pen, p);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, INT offset, INT segments, REAL tension)
{
    GraphicsPath p;
    // offset and segments choose a part of the curve; AddCurve checks them against the count.
    const Status s = p.AddCurve(points, count, offset, segments, tension);
    if (s != Ok) return Fail(s);
    return Stroke("DrawCurve", pen, p);
}

Status Graphics::DrawCurve(const Pen* pen, const Point* points, INT count)
{
    return DrawCurve(pen, points, count, conv::kDefaultTension);
}

Status Graphics::DrawCurve(const Pen* pen, const Point* points, INT count, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return DrawCurve(pen, f.data(), count, tension);
}

Status Graphics::DrawCurve(const Pen* pen, const Point* points, INT count, INT offset, INT segments, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return DrawCurve(pen, f.data(), count, offset, segments, tension);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, INT count)
{
    return DrawClosedCurve(pen, points, count, conv::kDefaultTension);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension)
{
    GraphicsPath p;
    const Status s = p.AddClosedCurve(points, count, tension);
    if (s != Ok) return Fail(s);
    return Stroke("DrawClosedCurve", pen, p);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const Point* points, INT count)
{
    return DrawClosedCurve(pen, points, count, conv::kDefaultTension);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const Point* points, INT count, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return DrawClosedCurve(pen, f.data(), count, tension);
}

// ---------------------------------------------------------------- fills

Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    // The direct write is tried when there is nothing to report or record. A null brush, a busy
    // object or a running journal goes on to Fill, which deals with them.
    if (brush && !busy_ && !Recording() && FillWholePixels(*brush, r)) return Ok;
    GraphicsPath p;
    p.AddRectangle(r);
    return Fill("FillRectangle", brush, p);
}

bool Graphics::FillWholePixels(const Brush& brush, const RectF& r)
{
    // An opaque colour over whole pixels leaves that colour whatever was there: the fill is
    // the pixels' colour in either view, under either compositing mode.
    if (!surface_ || brush.GetType() != BrushTypeSolidColor || !(r.Width > 0) || !(r.Height > 0)) return false;
    Color colour;
    // The type test above makes the cast valid. Alpha must be 255, since a translucent colour
    // would have to be blended with what lies beneath.
    if (static_cast<const SolidBrush&>(brush).GetColor(&colour) != Ok || colour.GetAlpha() != 255) return false;
    const QTransform toImage = WorldToImage();
    const QTransform deviceToImage = surface_->ImageTransform();
    auto axial = [](const QTransform& t) { return UnitAxes(t) && Whole(t.dx()) && Whole(t.dy()); };
    // Both maps must keep whole pixels whole: toImage for the rectangle, deviceToImage for the
    // clip. A shift of half a pixel, for instance, leaves the fill to the painter.
    if (!axial(toImage) || !axial(deviceToImage)) return false;
    const QRectF area = toImage.mapRect(QRectF(r.X, r.Y, r.Width, r.Height));
    // Keeps the edges within int for the casts below, and turns away infinities, which Whole lets
    // through.
    const double bound = 1 << 30;
    for (const double edge : {area.left(), area.top(), area.right(), area.bottom()})
        if (!Whole(edge) || std::fabs(edge) > bound) return false;
    // Worked out here as in ApplyClip, because no painter, and so no painter's clip, takes part in
    // this fill.
    QRegion clip = qt_->deviceClip;
    if (!clip_.Infinite()) clip &= clip_.Pixels(GraphicsPixelGrid(pixelOffset_, qt_->origin), clip.boundingRect());
    const QRect whole(static_cast<int>(area.left()), static_cast<int>(area.top()), static_cast<int>(area.width()),
                      static_cast<int>(area.height()));
    // Cut to the image as well as the clip, so that the writes below stay inside the surface's
    // memory.
    const QRegion pixels = deviceToImage.map(clip) & whole & QRect(0, 0, surface_->Width(), surface_->Height());
    // With alpha 255 the ARGB word is the same in straight and premultiplied form, so it can be
    // stored as it is.
    const uint32_t value = colour.GetValue();
    uint8_t* bits = surface_->Bits();
    // A region's rectangles do not overlap, so no pixel is written twice. If the clip leaves none,
    // the fill still counts as done.
    for (const QRect& span : pixels) {
        for (int y = span.top(); y <= span.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * surface_->Stride());
            // right() is the last column inside the rectangle, so the end of the range is one past
            // it.
            std::fill(row + span.left(), row + span.right() + 1, value);
        }
    }
    return true;
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillRectangle(brush, RectF(x, y, w, h)); }
Status Graphics::FillRectangle(const Brush* brush, const Rect& r) { return FillRectangle(brush, RectF(r)); }
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) { return FillRectangle(brush, RectF(Rect(x, y, w, h))); }

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count)
{
    if (!rects || count < 0) return Fail(InvalidParameter);
    // Winding keeps the overlap of two rectangles filled; the alternate rule would leave a hole
    // there.
    GraphicsPath p(FillModeWinding);
    p.AddRectangles(rects, count);
    return Fill("FillRectangles", brush, p);
}

Status Graphics::FillRectangles(const Brush* brush, const Rect* rects, INT count)
{
    if (!rects || count < 0) return Fail(InvalidParameter);
    GraphicsPath p(FillModeWinding);
    p.AddRectangles(rects, count);
    return Fill("FillRectangles", brush, p);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode)
{
    // The fill mode travels in the path: it decides which enclosed parts are filled and is also
    // noted in the journal.
    GraphicsPath p(fillMode);
    const Status s = p.AddPolygon(points, count);
    if (s != Ok) return Fail(s);
    return Fill("FillPolygon", brush, p);
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return FillPolygon(brush, f.data(), count, fillMode);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& r)
{
    GraphicsPath p;
    const Status s = p.AddEllipse(r);
    if (s != Ok) return Fail(s);
    return Fill("FillEllipse", brush, p);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillEllipse(brush, RectF(x, y, w, h)); }
Status Graphics::FillEllipse(const Brush* brush, const Rect& r) { return FillEllipse(brush, RectF(r)); }
Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h) { return FillEllipse(brush, RectF(Rect(x, y, w, h))); }

Status Graphics::FillPie(const Brush* brush, const RectF& r, REAL start, REAL sweep)
{
    GraphicsPath p;
    const Status s = p.AddPie(r, start, sweep);
    if (s != Ok) return Fail(s);
    return Fill("FillPie", brush, p);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    return FillPie(brush, RectF(x, y, w, h), start, sweep);
}
Status Graphics::FillPie(const Brush* brush, const Rect& r, REAL start, REAL sweep) { return FillPie(brush, RectF(r), start, sweep); }
Status Graphics::FillPie(const Brush* brush, INT x, INT y, INT w, INT h, REAL start, REAL sweep)
{
    return FillPie(brush, RectF(Rect(x, y, w, h)), start, sweep);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    // Tested before the path is dereferenced; the brush is checked in Fill.
    if (!path) return Fail(InvalidParameter);
    return Fill("FillPath", brush, *path);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, INT count)
{
    // Without a fill mode, curves that cross themselves are filled by the alternate rule.
    return FillClosedCurve(brush, points, count, FillModeAlternate, conv::kDefaultTension);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, INT count, FillMode fillMode, REAL tension)
{
    GraphicsPath p(fillMode);
    const Status s = p.AddClosedCurve(points, count, tension);
    if (s != Ok) return Fail(s);
    return Fill("FillClosedCurve", brush, p);
}

Status Graphics::FillClosedCurve(const Brush* brush, const Point* points, INT count)
{
    return FillClosedCurve(brush, points, count, FillModeAlternate, conv::kDefaultTension);
}

Status Graphics::FillClosedCurve(const Brush* brush, const Point* points, INT count, FillMode fillMode, REAL tension)
{
    if (!points) return Fail(InvalidParameter);
    const std::vector<PointF> f = ToF(points, count);
    return FillClosedCurve(brush, f.data(), count, fillMode, tension);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    if (!brush || !region) return Fail(InvalidParameter);
    if (busy_) return Fail(ObjectBusy);
    // A region fills the pixels it covers, never anti-aliased.
    const QTransform grid = WorldToDevice() * GraphicsPixelGrid(pixelOffset_, qt_->origin);
    // No surface means no device clip to bound the scan, so the general scan limit is used, which
    // matters when the call is just recorded.
    const QRect limit = surface_ ? qt_->deviceClip.boundingRect() : gdi::ScanLimit();
    // A recorded region is scanned past the surface's clip, so that the journal shows its full
    // extent; the pixels to paint are cut back to the clip afterwards.
    QRegion pixels = region->Pixels(grid, Recording() ? gdi::ScanLimit() : limit);
    QPainterPath limitArea;
    if (!pixels.isEmpty() && brush->Limit(&limitArea)) {
        GraphicsPath reach;
        reach.AppendQt(limitArea);
        // The brush's reach is turned into whole pixels on the same grid, so a region fill stays
        // free of partly covered pixels where the brush ends.
        pixels &= Region(&reach).Pixels(grid, pixels.boundingRect());
    }
    if (Recording()) {
        // The pixels as squares about their centres, in world coordinates.
        GraphicsPath p;
        bool invertible = false;
        const QTransform back = grid.inverted(&invertible);
        // An infinite region has no finite set of pixels to list, so its bounds are recorded, with
        // a flag that says so.
        if (region->Infinite()) {
            RectF box;
            region->GetBounds(&box, this);
            p.AddRectangle(box);
        } else if (invertible) {
            QPainterPath squares;
            squares.addRegion(pixels);
            // In this grid a pixel's centre is on the integer, while addRegion gives pixel 3 the
            // square from 3 to 4. Moving it back by a half gives 2.5 to 3.5 about its centre, and
            // the inverse takes that to the world.
            p.AppendQt(back.map(squares.translated(-0.5, -0.5)));
        }
        gdi::DrawCall call = Call("FillRegion", &p, nullptr, brush);
        GraphicsPut(call, "infinite", region->Infinite() ? 1 : 0);
        Record(call);
        pixels &= limit;
    }
    if (pixels.isEmpty() || !surface_) return Ok;
    const QTransform toImage = surface_->ImageTransform();
    const QRectF bounds = toImage.mapRect(QRectF(pixels.boundingRect()));
    if (!Ready(bounds, true)) return Ok;
    Prepare();
    // The brush keeps its place in the world while the pixels are painted as they are.
    QBrush fill = brush->ToQt(Space(bounds));
    // The painter is about to work in device pixels, so the brush gets the rest of the way built
    // in: world to image, then back to device. The painter's own device-to-image step cancels the
    // last part, and the pattern lands where an ordinary fill would put it.
    fill.setTransform(fill.transform() * WorldToImage() * toImage.inverted());
    painter_->setTransform(toImage);
    // Prepare may have switched smoothing on; a region is painted as whole pixels.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& r : pixels) painter_->fillRect(r, fill);
    return Ok;
}

// ---------------------------------------------------------------- text

Status Graphics::DrawText(const QString& str, const Font* font, const RectF& layout, const StringFormat* format,
                          const Brush* brush)
{
    if (!font || !brush || !font->IsAvailable()) return Fail(InvalidParameter);
    if (busy_) return Fail(ObjectBusy);
    if (!gdi::FontsAvailable()) return Fail(GenericError);
    // The em size in world units. A font measured in world units has it already; otherwise pixels
    // are divided by the page scale: 16 pixels on a page in inches are 16 / 96, about 0.167.
    const qreal em = font->GetUnit() == UnitWorld ? font->GetSize() : font->EmPixels() / PageUnitPixels();
    text::Block block = text::Layout(str, font->QtFont(1), em, layout, format);
    // Either the Graphics or the font can turn smoothing off; the style strategy carries that to
    // the painter hint and the glyph shaping below.
    if (textHint_ == TextRenderingHintSingleBitPerPixel || textHint_ == TextRenderingHintSingleBitPerPixelGridFit ||
        !font->Antialiased())
        block.font.setStyleStrategy(QFont::NoAntialias);
    if (Recording()) {
        GraphicsPath box;
        box.AddRectangle(RectF(static_cast<REAL>(block.box.x()), static_cast<REAL>(block.box.y()),
                               static_cast<REAL>(block.box.width()), static_cast<REAL>(block.box.height())));
        gdi::DrawCall call = Call("DrawString", &box, nullptr, brush);
        call.text = str.toStdString();
        GraphicsPut(call, "x", layout.X);
        GraphicsPut(call, "y", layout.Y);
        GraphicsPut(call, "width", layout.Width);
        GraphicsPut(call, "height", layout.Height);
        GraphicsPut(call, "em", em);
        Record(call);
    }
    // Widened because glyphs can reach past their layout box, for instance with slanted letters,
    // and Ready must examine those pixels too.
    const QRectF textBounds = WorldToImage().mapRect(block.box).adjusted(-em, -em, em, em);
    if (!Ready(textBounds, true)) return Ok;
    Prepare();
    // The text changes the clip, font, pen and hints of a painter that is kept for later draws;
    // restore() below brings back the clip that ApplyClip set.
    painter_->save();
    // Must run while Prepare's world transform is in force, since block.clip is in world
    // coordinates. It narrows the existing clip and does not replace it.
    if (!block.clip.isEmpty()) painter_->setClipRect(block.clip, Qt::IntersectClip);
    painter_->setRenderHint(QPainter::TextAntialiasing, block.font.styleStrategy() != QFont::NoAntialias);
    painter_->setFont(block.font);
    painter_->setPen(QPen(brush->ToQt(Space(WorldToImage().mapRect(block.box))), 0));
    const QTransform toImage = WorldToImage();
    const QPaintDevice* device = painter_->device();
    for (const text::Line& line : block.lines) {
        if (line.text.isEmpty()) continue;
        // From the font's units to the world, with the origin on the line's baseline. With a scale
        // of 0.5, x 10 and baseline 20, a glyph point at (4, -8) lands at (12, 16).
        painter_->setTransform(QTransform(block.scale, 0, 0, block.scale, line.x, line.baseline) * toImage);
        // Shaped once for the line's layout, font and device, not at every draw; Qt lays a
        // line's underline and strike-out where drawing its glyphs would not.
        if (block.font.underline() || block.font.strikeOut() || block.font.overline()) {
            painter_->drawText(QPointF(0, 0), line.text);
            continue;
        }
        // Kept through the line's pointer, so glyphs shaped now can be used again when the same
        // line data comes back. A different font or device resolution makes them stale.
        text::Glyphs& glyphs = *line.glyphs;
        if (glyphs.font != block.font || glyphs.dpiX != device->logicalDpiX() || glyphs.dpiY != device->logicalDpiY()) {
            QTextLayout shaping(line.text, block.font, device);
            shaping.beginLayout();
            QTextLine shaped = shaping.createLine();
            shaping.endLayout();
            glyphs.font = block.font;
            glyphs.dpiX = device->logicalDpiX();
            glyphs.dpiY = device->logicalDpiY();
            // Cleared before refilling, so that glyphs shaped for the former font are not drawn
            // along with the new ones.
            glyphs.runs.clear();
            if (shaped.isValid())
                for (QGlyphRun run : shaped.glyphRuns()) {
                    QList<QPointF> at = run.positions();
                    // Glyph positions are measured from the top of the line, but drawing starts at
                    // the baseline. With an ascent of 12, a glyph at y = 12 moves to 0, where
                    // drawText would put it.
                    for (QPointF& p : at) p.ry() -= shaped.ascent();
                    run.setPositions(at);
                    glyphs.runs.push_back(run);
                }
        }
        for (const QGlyphRun& run : glyphs.runs) painter_->drawGlyphRun(QPointF(0, 0), run);
    }
    painter_->restore();
    return Ok;
}

Status Graphics::MeasureText(const QString& str, const Font* font, const RectF& layout, const StringFormat* format,
                             RectF* box, INT* fitted, INT* lines) const
{
    if (!font || !box || !font->IsAvailable()) return Fail(InvalidParameter);
    if (!gdi::FontsAvailable()) return Fail(GenericError);
    // The same em and layout call as in DrawText, so measured and drawn text agree. Nothing is
    // painted here, so a handle lent by GetHDC does not block it.
    const qreal em = font->GetUnit() == UnitWorld ? font->GetSize() : font->EmPixels() / PageUnitPixels();
    const text::Block block = text::Layout(str, font->QtFont(1), em, layout, format);
    *box = RectF(static_cast<REAL>(block.box.x()), static_cast<REAL>(block.box.y()), static_cast<REAL>(block.box.width()),
                 static_cast<REAL>(block.box.height()));
    // The counts are optional; the box is required and was checked above.
    if (fitted) *fitted = block.charactersFitted;
    if (lines) *lines = static_cast<INT>(block.lines.size());
    return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    // A bare point becomes a layout rectangle of zero width and height, so that text at a point
    // and text in a rectangle take the same way.
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush)
{
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush)
{
    if (!string) return Fail(InvalidParameter);
    return DrawText(text::ToQString(string, length), font, layoutRect, format, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* format, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (!string) return Fail(InvalidParameter);
    return MeasureText(text::ToQString(string, length), font, layoutRect, format, boundingBox, codepointsFitted,
                       linesFilled);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                               const StringFormat* format, SizeF* size, INT* codepointsFitted, INT* linesFilled) const
{
    if (!size) return Fail(InvalidParameter);
    RectF box;
    // Laid out at the origin, since a size does not depend on where the text stands.
    const Status s = MeasureString(string, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height),
                                   format, &box, codepointsFitted, linesFilled);
    *size = SizeF(box.Width, box.Height);
    return s;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

// ---------------------------------------------------------------- images

Status Graphics::DrawPicture(Image* image, const QRectF& dest, const QRectF& source)
{
    if (!image) return Fail(InvalidParameter);
    if (busy_) return Fail(ObjectBusy);
    // Recorded before the test for pixels, so an image without any still leaves its entry and then
    // fails.
    if (Recording()) {
        GraphicsPath box;
        box.AddRectangle(RectF(static_cast<REAL>(dest.x()), static_cast<REAL>(dest.y()), static_cast<REAL>(dest.width()),
                               static_cast<REAL>(dest.height())));
        gdi::DrawCall call = Call("DrawImage", &box, nullptr, nullptr);
        GraphicsPut(call, "srcX", source.x());
        GraphicsPut(call, "srcY", source.y());
        GraphicsPut(call, "srcWidth", source.width());
        GraphicsPut(call, "srcHeight", source.height());
        Record(call);
    }
    if (!image->Pixels()) return Fail(InvalidParameter);
    // The chain of WorldToImage without the pixel offset, which is meant for shapes.
    const QTransform toImage =
        WorldToDevice() * QTransform::fromTranslate(qt_->origin.x(), qt_->origin.y()) * surface_->ImageTransform();
    if (!Ready(toImage.mapRect(dest), true)) return Ok;
    // Must come before the lines below, which replace the transform and the smoothing hint it
    // sets.
    Prepare();
    // Image pixels land on device pixels: no pixel-centre offset for pictures.
    painter_->setTransform(toImage);
    // One picture pixel on one surface pixel has nothing to interpolate; Qt would still
    // filter a picture turned upside down (a bottom-up surface) and round its colours.
    if (PixelForPixel(toImage, dest, source)) painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A picture drawn onto its own pixels is read from a copy.
    painter_->drawImage(dest, image->Pixels() == surface_ ? image->ToQt() : image->DrawingView(), source);
    return Ok;
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (!image) return Fail(InvalidParameter);
    // Natural size: pixels at the image's resolution against the display's 96 dpi.
    const qreal w = image->GetWidth() * 96.0 / image->GetHorizontalResolution() / PageUnitPixels();
    // As for the width: 300 pixels at 150 dpi are 300 * 96 / 150 = 192 display pixels, which make
    // 2 units on a page in inches. Dividing by the page scale cancels it again in the transform,
    // so the printed size does not depend on the page unit.
    const qreal h = image->GetHeight() * 96.0 / image->GetVerticalResolution() / PageUnitPixels();
    return DrawPicture(image, QRectF(x, y, w, h), QRectF(0, 0, image->GetWidth(), image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y) { return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y)); }
Status Graphics::DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
Status Graphics::DrawImage(Image* image, const Point& p) { return DrawImage(image, p.X, p.Y); }

Status Graphics::DrawImage(Image* image, const RectF& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawImage(Image* image, const Rect& r) { return DrawImage(image, RectF(r)); }

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h)
{
    if (!image) return Fail(InvalidParameter);
    // The whole image is stretched to the given size, whatever its resolution.
    return DrawPicture(image, QRectF(x, y, w, h), QRectF(0, 0, image->GetWidth(), image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h)
{
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

Status Graphics::DrawImage(Image* image, const RectF& d, REAL sx, REAL sy, REAL sw, REAL sh, Unit srcUnit,
                           const ImageAttributes*)
{
    // The source rectangle is passed on as image pixels, so other units are refused.
    if (srcUnit != UnitPixel) return Fail(NotImplemented);
    return DrawPicture(image, QRectF(d.X, d.Y, d.Width, d.Height), QRectF(sx, sy, sw, sh));
}

Status Graphics::DrawImage(Image* image, const Rect& d, INT sx, INT sy, INT sw, INT sh, Unit srcUnit,
                           const ImageAttributes* attributes)
{
    return DrawImage(image, RectF(d), static_cast<REAL>(sx), static_cast<REAL>(sy), static_cast<REAL>(sw),
                     static_cast<REAL>(sh), srcUnit, attributes);
}

}  // namespace Gdiplus
