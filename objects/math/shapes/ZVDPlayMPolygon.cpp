/*
 * Plays a polygon or Bezier curve: builds the figure as a GDI+ path, paints it with its label, and
 * makes the region used for hits. BuildPath and GetLabelRect add the displacement to the
 * coordinates of the data object at each call, so Draw and GetClipRegion agree on where the figure
 * is. Init has to run first for a figure without control points, since it stores straight ones in
 * the data object that BuildPath then reads.
 */
#include "objects/math/shapes/ZVDPlayMPolygon.h"

#include <algorithm>
#include <vector>

#include "objects/math/shapes/ZVDPolygon.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/region.h"
#include "platform/gdi/text.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// The hit region's outline is this much wider than the drawn one.
constexpr int kHitWidening = 3;
// The largest distance allowed between a curve and the line segments that Widen replaces it with;
// a smaller value follows curves more closely at the cost of more points.
constexpr Gdiplus::REAL kHitFlatness = 0.25f;
// The label's measuring flags in the hit region: word break, expand tabs, calculate.
constexpr UINT kLabelMeasureFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT;

Gdiplus::Point ToGdiplus(POINT p) { return Gdiplus::Point(p.x, p.y); }

}  // namespace

CZVDPlayMPolygon::CZVDPlayMPolygon() = default;

CZVDPlayMPolygon::~CZVDPlayMPolygon() = default;

CZVDPolygon* CZVDPlayMPolygon::GetPolygonData() const { return dynamic_cast<CZVDPolygon*>(m_pData); }

BOOL CZVDPlayMPolygon::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDPolygon* data = GetPolygonData();
    if (!data) return 0;
    tagMathActionKeys keys;
    keys.text = &data->Text;
    keys.textFlags = ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
    keys.textColor = &data->TextColor;
    keys.fillColor = &data->FillColor;
    keys.alpha = &data->TranValue;
    keys.noFill = &data->Transparent;
    return ExecuteSharedAction(name, args, keys);
}

BOOL CZVDPlayMPolygon::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    // Only an empty list is filled, so loaded points, or those of an earlier Init, stay as they
    // are. Three vertices give V0, V1, V1, V2, V2: segment 0 takes V0 and V1, segment 1 takes V1
    // and V2, so each control point lies on an end of its own segment and the curve runs straight.
    // The closing segment would need a sixth point and is therefore straight as well.
    if (CZVDPolygon* data = GetPolygonData(); data && data->ControlPoints.GetSize() == 0) {
        const INT_PTR n = data->VertexList.GetSize();
        for (INT_PTR k = 0; k < n; ++k) {
            data->ControlPoints.Add(data->VertexList[k]);
            if (k > 0) data->ControlPoints.Add(data->VertexList[k]);
        }
    }
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

// The caller passes an empty path, and it stays empty without vertices. Polygon mode joins the
// vertices with lines and ignores the control points; curve mode uses both lists.
void CZVDPlayMPolygon::BuildPath(Gdiplus::GraphicsPath& path) const
{
    const CZVDPolygon* data = GetPolygonData();
    if (!data || data->VertexList.GetSize() == 0) return;
    const POINT d = GetDisplacement();
    const INT_PTR n = data->VertexList.GetSize(), c = data->ControlPoints.GetSize();
    auto vertex = [&](INT_PTR k) { return ToGdiplus(MovedPoint(data->VertexList[k], d)); };
    // A missing control point leaves its segment straight: the segment's own end.
    auto control = [&](INT_PTR i, INT_PTR k) {
        return i < c ? ToGdiplus(MovedPoint(data->ControlPoints[i], d)) : vertex(k);
    };
    std::vector<Gdiplus::Point> points;
    if (data->PolyMode == ZVD_POLY_MODE_POLYGON) {
        for (INT_PTR k = 0; k < n; ++k) points.push_back(vertex(k));
        path.AddLines(points.data(), static_cast<INT>(points.size()));
        if (data->Close) path.CloseFigure();
    } else if (data->PolyMode == ZVD_POLY_MODE_CURVE) {
        // V0, C0, C1, V1, C2, C3, V2, ...; with both ends of a segment complete or neither.
        points.push_back(vertex(0));
        for (INT_PTR k = 0; k + 1 < n; ++k) {
            // Both indices must exist: with three control points, segment 0 uses 0 and 1, but
            // segment 1 would need 2 and 3 and is drawn straight.
            const bool shaped = 2 * k + 1 < c;
            points.push_back(shaped ? control(2 * k, k) : vertex(k));
            points.push_back(shaped ? control(2 * k + 1, k + 1) : vertex(k + 1));
            points.push_back(vertex(k + 1));
        }
        // AddBeziers wants one start point and then three for each segment, which the loop
        // provides: 4 vertices give 1 + 3 x 3 = 10 points. A lone vertex has no segment and is
        // skipped.
        if (points.size() > 1) path.AddBeziers(points.data(), static_cast<INT>(points.size()));
        // The closing side is a Bezier segment of its own and not a CloseFigure line, so that it
        // can be curved too. With 3 vertices it uses control points 4 and 5.
        if (data->Close) {
            const bool shaped = 2 * n - 1 < c;
            path.AddBezier(vertex(n - 1), shaped ? control(2 * n - 2, n - 1) : vertex(n - 1),
                           shaped ? control(2 * n - 1, 0) : vertex(0), vertex(0));
        }
    }
}

RECT CZVDPlayMPolygon::GetLabelRect() const
{
    if (!m_pData) return RECT{0, 0, 0, 0};
    const POINT d = GetDisplacement();
    RECT r = m_pData->Location;
    // Moving comes before the swaps, which put the edges in order for a Location stored right to
    // left or bottom to top.
    playm::Offset(r, d.x, d.y);
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

int CZVDPlayMPolygon::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDPolygon* data = GetPolygonData();
    if (!data || data->VertexList.GetSize() == 0) return ZVD_DRAW_VISIBLE;
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!g) return ZVD_DRAW_VISIBLE;
    Gdiplus::GraphicsPath path;
    BuildPath(path);
    tagMathFigureStyle style;
    style.lineColor = data->LineColor;
    style.lineWidth = data->LineWidth;
    style.lineMode = data->LineMode;
    style.filled = data->Transparent == 0 && data->Close != 0;  // open figures are never filled
    style.alpha = data->TranValue;
    style.fillColor = data->FillColor;
    PaintFigure(*g, path, style);
    // Painted after the figure so that the fill does not cover the text.
    DrawLabelText(*g, GetLabelRect());
    return ZVD_DRAW_VISIBLE;
}

// Each call returns a new region that this object does not keep, so the receiver has to release
// it. Without vertices, or if the conversion fails, the result is an empty region, not null.
HRGN CZVDPlayMPolygon::GetClipRegion(int /*unused*/)
{
    const CZVDPolygon* data = GetPolygonData();
    if (!data || data->VertexList.GetSize() == 0) return CreateRectRgn(0, 0, 0, 0);
    Gdiplus::Region area;
    // A new GDI+ region covers the whole plane; without this step every union would leave it
    // infinite and each point would hit.
    area.MakeEmpty();
    Gdiplus::GraphicsPath path;
    BuildPath(path);
    path.CloseFigure();
    // The fill must be added before Widen, which replaces the path with the area of its outline.
    if (data->Close && !data->Transparent) area.Union(&path);
    // Added in 64 bits so that a huge width cannot overflow, then held between 0 and 1048576: a
    // width of 1 gives a pen of 4, and one of -10 gives 0.
    const long long wide = std::clamp(static_cast<long long>(data->LineWidth) + kHitWidening, 0LL, 1LL << 20);
    Gdiplus::Pen pen(Gdiplus::Color(PenArgb(data->LineColor)), static_cast<Gdiplus::REAL>(wide));
    if (path.Widen(&pen, nullptr, kHitFlatness) == Gdiplus::Ok) area.Union(&path);

    // The back DC serves only to measure the text; without it the region holds just the figure.
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (dc && !data->Text.IsEmpty()) {
        const RECT label = GetLabelRect();
        HFONT font = CreateFontIndirect(&data->LogFont);
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        // DT_CALCRECT draws nothing and changes only this copy, so label keeps the full rectangle
        // for the sums below.
        RECT measured = label;
        DrawText(dc, data->Text.GetString(), -1, &measured, kLabelMeasureFlags);
        // The font has to leave the DC before it is deleted.
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(font);
        // A label 100 high with text 40 high gives down = 30, and the band runs from there to the
        // label's bottom. Text taller than the label gives 0, so the band never starts above it.
        const long long down = std::max(0LL, (playm::Height(label) - playm::Height(measured)) / 2);
        area.Union(Gdiplus::Rect(label.left, playm::Saturate(label.top + down), playm::Saturate(playm::Width(label)),
                                 playm::Saturate(label.bottom - (label.top + down))));
    }
    HRGN out = area.GetHRGN(nullptr);
    return out ? out : CreateRectRgn(0, 0, 0, 0);
}
