// The drawing board's outlines and fills: the path of each shape kind, and the brushes of
// the fill modes (solid, angular texture, linear and path gradients).
#include <memory>

#include "objects/general/drawboard/ZVDPlayMDrawPanel.h"

using namespace Gdiplus;

namespace {

// Fill modes.
enum {
    kFillNone = 0,
    kFillSolid = 1,
    kFillAngular = 2,
    kFillLinearFirst = 3,  // horizontal, vertical, forward and backward diagonal
    kFillLinearLast = 6,
    kFillPathCentre = 7,
    kFillPathThree = 8,
    kFillRectCentre = 9,
    kFillBlackBand = 10,
    kFillWhiteBand = 11,
};

// The angular texture is made on a bitmap twice the shape's bounds: bounds beyond this
// would ask for more memory than any board can show.
constexpr INT kMaxTextureSide = 2048;
// The colour strip of the angular texture, one pixel per half degree.
constexpr INT kStripWidth = 360;

void AddRoundRect(GraphicsPath& path, float l, float t, float r, float b, float cw, float ch)
{
    path.AddLine(l + cw / 2, t, r - cw / 2, t);
    path.AddArc(r - cw, t, cw, ch, 270, 90);
    path.AddLine(r, t + ch / 2, r, b - ch / 2);
    path.AddArc(r - cw, b - ch, cw, ch, 0, 90);
    path.AddLine(r - cw / 2, b, l + cw / 2, b);
    path.AddArc(l, b - ch, cw, ch, 90, 90);
    path.AddLine(l, b - ch / 2, l, t + ch / 2);
    path.AddArc(l, t, cw, ch, 180, 90);
    path.CloseFigure();
}

// The angular texture: the colours of a gradient from colour 1 to colour 2 laid round the
// centre of the bounds, both ways from 0 degrees to 180.
Brush* MakeAngularTexture(const Rect& bounds, ARGB c1, ARGB c2)
{
    const INT w = bounds.Width, h = bounds.Height;
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;

    Bitmap strip(kStripWidth, 1);
    {
        Graphics g(&strip);
        LinearGradientBrush ramp(Point(0, 0), Point(kStripWidth, 0), Color(c1), Color(c2));
        g.FillRectangle(&ramp, 0, 0, kStripWidth, 1);
    }
    Bitmap whole(2 * w, 2 * h);
    {
        Graphics g(&whole);
        SolidBrush slice{Color()};
        for (INT i = 0; i < kStripWidth / 2; ++i) {
            Color c;  // black when the strip cannot be read
            strip.GetPixel(2 * i, 0, &c);
            slice.SetColor(c);
            g.FillPie(&slice, 0, 0, 2 * w, 2 * h, static_cast<REAL>(i), 1.0f);
            g.FillPie(&slice, 0, 0, 2 * w, 2 * h, static_cast<REAL>(-i), 1.0f);
        }
        g.FillPie(&slice, 0, 0, 2 * w, 2 * h, 180.0f, 1.0f);
    }
    std::unique_ptr<Bitmap> tile(whole.Clone(w / 2, h / 2, w, h, PixelFormat32bppARGB));
    if (!tile) return nullptr;
    auto* brush = new TextureBrush(tile.get(), WrapModeTile);
    brush->TranslateTransform(static_cast<REAL>(bounds.X), static_cast<REAL>(bounds.Y));
    return brush;
}

// A horizontal gradient over the bounds: edge colour, colour 1 in the middle, edge colour.
Brush* MakeBand(const RectF& bounds, ARGB edge, ARGB middle)
{
    auto* brush = new LinearGradientBrush(bounds, Color(edge), Color(edge), LinearGradientModeHorizontal);
    const Color colours[3] = {Color(edge), Color(middle), Color(edge)};
    const REAL positions[3] = {0.0f, 0.5f, 1.0f};
    brush->SetInterpolationColors(colours, positions, 3);
    return brush;
}

}  // namespace

void CZVDPlayMDrawPanel::BuildPath(const _PlayList& shape, GraphicsPath& path, float dx, float dy, bool drawing)
{
    const tagDrawShapeParams& p = *shape.pParams;
    const auto f = [](LONG v) { return static_cast<float>(v); };
    switch (shape.kind) {
    case DRAWPANEL_STROKE:
        if (drawing && p.points.size() > 1) {
            std::vector<PointF> points;
            points.reserve(p.points.size());
            for (const POINT& pt : p.points) points.push_back(PointF(f(pt.x) + dx, f(pt.y) + dy));
            path.AddLines(points.data(), static_cast<INT>(points.size()));
        }
        break;
    case DRAWPANEL_LINE:
        if (drawing) path.AddLine(f(p.v[0]) + dx, f(p.v[1]) + dy, f(p.v[2]) + dx, f(p.v[3]) + dy);
        break;
    case DRAWPANEL_ELLIPSE:
    case DRAWPANEL_CIRCLE:
        path.AddEllipse(f(p.v[0]) + dx, f(p.v[1]) + dy, f(p.v[2]), f(p.v[3]));
        break;
    case DRAWPANEL_RECTANGLE:
        path.AddRectangle(RectF(f(p.v[0]) + dx, f(p.v[1]) + dy, f(p.v[2]), f(p.v[3])));
        break;
    case DRAWPANEL_ROUNDRECT:
        AddRoundRect(path, f(p.v[0]) + dx, f(p.v[1]) + dy, f(p.v[2]) + dx, f(p.v[3]) + dy, f(p.v[4]), f(p.v[5]));
        break;
    case DRAWPANEL_ARC:
        path.AddArc(f(p.v[0]) + dx, f(p.v[1]) + dy, f(p.v[2]), f(p.v[3]), p.startAngle, p.sweepAngle);
        break;
    case DRAWPANEL_PIE:
        path.AddPie(f(p.v[0]) + dx, f(p.v[1]) + dy, f(p.v[2]), f(p.v[3]), p.startAngle, p.sweepAngle);
        break;
    default:
        break;
    }
}

Brush* CZVDPlayMDrawPanel::MakeFill(_PlayList& shape, int mode)
{
    // 1, 2.
    GraphicsPath outline;
    BuildPath(shape, outline, 0, 0, false);
    Rect bounds;
    if (outline.GetPointCount() > 0) outline.GetBounds(&bounds);
    shape.nBoundsX = bounds.X;
    shape.nBoundsY = bounds.Y;
    shape.fFillX = shape.fFillY = 0;
    shape.fMoveX = shape.fMoveY = 0;
    const RectF area(bounds);
    const bool hasArea = bounds.Width > 0 && bounds.Height > 0;

    // 3.
    if (mode == kFillSolid) {
        shape.nFillKind = DRAWPANEL_FILL_LINEAR;
        return new SolidBrush(Color(m_argbFill1));
    }
    // Gradients need something to spread over.
    if (!hasArea) return nullptr;
    if (mode == kFillAngular) {
        shape.nFillKind = DRAWPANEL_FILL_TEXTURE;
        return MakeAngularTexture(bounds, m_argbFill1, m_argbFill2);
    }
    if (mode >= kFillLinearFirst && mode <= kFillLinearLast) {
        auto* brush = new LinearGradientBrush(area, Color(m_argbFill1), Color(m_argbFill2),
                                              static_cast<LinearGradientMode>(mode - kFillLinearFirst));
        Matrix m;
        brush->GetTransform(&m);
        REAL e[6];
        m.GetElements(e);
        shape.fFillX = e[4];
        shape.fFillY = e[5];
        shape.nFillKind = DRAWPANEL_FILL_LINEAR;
        return brush;
    }
    if (mode == kFillPathCentre || mode == kFillPathThree || mode == kFillRectCentre) {
        PathGradientBrush* brush = nullptr;
        if (mode == kFillRectCentre) {
            const PointF corners[4] = {PointF(area.X, area.Y), PointF(area.X + area.Width, area.Y),
                                       PointF(area.X + area.Width, area.Y + area.Height),
                                       PointF(area.X, area.Y + area.Height)};
            brush = new PathGradientBrush(corners, 4);
            brush->SetWrapMode(WrapModeClamp);
        } else {
            brush = new PathGradientBrush(&outline);
        }
        if (mode == kFillPathThree) {
            const Color colours[3] = {Color(m_argbFill1), Color(m_argbFill2), Color(m_argbFill3)};
            const REAL positions[3] = {0.0f, 0.5f, 1.0f};
            brush->SetInterpolationColors(colours, positions, 3);
        } else {
            brush->SetCenterColor(Color(m_argbFill1));
            const Color surround(m_argbFill2);
            INT count = 1;
            brush->SetSurroundColors(&surround, &count);
        }
        shape.nFillKind = DRAWPANEL_FILL_PATH;
        return brush;
    }
    if (mode == kFillBlackBand || mode == kFillWhiteBand) {
        shape.nFillKind = DRAWPANEL_FILL_LINEAR;
        return MakeBand(area, mode == kFillBlackBand ? Color::Black : Color::White, m_argbFill1);
    }
    return nullptr;  // none: an existing fill goes
}

bool CZVDPlayMDrawPanel::FillShape(int n)
{
    _PlayList* shape = FindShape(n);
    if (!shape) return false;
    // 4.
    Brush* brush = MakeFill(*shape, m_nFillMode);
    delete shape->pFill;
    shape->pFill = brush;
    return true;
}
